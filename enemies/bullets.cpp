#include "enemies/bullets.h"

BulletManager* Bullets = nullptr;

BulletManager::BulletManager() : classes{}, slots{} {}
BulletManager::~BulletManager() { FreeMasks(); }
void BulletManager::Clear() {}
void BulletManager::RegisterBulletClass(int, RECT, int, Surface*) {}
void BulletManager::FreeMasks() {}
void BulletManager::FireAimed(int, int, int, int, int, int, int) {}
void BulletManager::FireAngled(int, int, int, int, int, int) {}
void BulletManager::FireFan(int, int, int, int, int, int, int, int) {}
void BulletManager::FireCarried(int, int, int, int, int, int, RECT, int) {}
int BulletManager::Update(int16_t[], int) { return 0; }
void BulletManager::Destroy(int) {}
void BulletManager::Draw(Surface*, Surface*) {}
int BulletManager::FreeSlot() const { return -1; }

int _isqrt(int) { return 0; }
void _aimdirection(int, int, int, int, int32_t* dirX, int32_t* dirY) {
    *dirX = 1;
    *dirY = 1;
}
void _registerbulletclasses(BulletManager*, Surface*) {}

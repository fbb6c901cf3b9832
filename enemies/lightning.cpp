#include "enemies/bullets.h"

const uint8_t BoltPieceTable[4][9] = {};

bool BulletManager::Lightning(int, int, int, int, int) { return true; }
BoltPoint BulletManager::Subdivide(int, int, int, int, BoltPoint) { return BoltPoint{0, 0}; }
void BulletManager::AddSegment(int, int, int) {}

#pragma once
// The frame as the desktop window shows it: the last presented 16-bit 5-5-5 frame, turned into
// the window surface's pixel format and stretched to the client area.
#include <SDL.h>

#include <cstdint>
#include <vector>

class DesktopPresenter {
  public:
    explicit DesktopPresenter(bool debug) : debug(debug) {}

    // Keeps a copy of the frame (pitch in pixels). False, keeping nothing, for a frame that
    // is no frame.
    bool Keep(const uint16_t* pixels, int width, int height, int pitch);
    // Copies the kept frame into the client part of the window surface, stretched to it: the
    // rows from top on, windowWidth x clientHeight (black while no frame has come).
    void DrawClient(SDL_Surface* surface, int top, int windowWidth, int clientHeight);

  private:
    bool BuildColourTable(const SDL_PixelFormat* format);
    void BuildMaps(int width, int height);

    bool debug;

    // The last presented frame, kept so that exposing or resizing can redraw at once.
    std::vector<uint16_t> frame;
    int frameWidth = 0;
    int frameHeight = 0;
    bool framePresented = false;

    // The 5-5-5 to window-pixel table, for the window surface's format.
    std::vector<uint32_t> colourTable;
    uint32_t colourTableFormat = SDL_PIXELFORMAT_UNKNOWN;
    // The table is ExpandColour with these alpha bits added (the usual 32-bit window
    // formats), and ExpandRow agrees with it: the pixels are worked out instead of looked
    // up, without the table's cache misses.
    bool colourComputed = false;
    uint32_t colourFill = 0;
    std::vector<int> columnMap;
    std::vector<int> rowMap;
    int mapSourceWidth = 0, mapSourceHeight = 0, mapWidth = 0, mapHeight = 0;
};

/*
 * Runs the menu as a small state machine and paints it into pixel buffers. Key and mouse calls
 * change the shared mode, popup, item and byMouse, then return an outcome telling the caller
 * whether to repaint, whether the menu ended and which command was picked. Both input paths reach
 * a command through Choose, which also closes the menu. Title and popup rectangles are computed
 * afresh from the labels and the font on each call, so hit testing and drawing follow the same
 * constants.
 */
#include "platform/host/menu_bar.h"

#include <algorithm>

#include "platform/host/host.h"

namespace {

const MenuItemDef FileItems[] = {{"ｱﾌﾟﾘｹｰｼｮﾝの終了(&X)", 105}};
const MenuItemDef HelpItems[] = {{"ﾊﾞｰｼﾞｮﾝ情報(&A) ...", 104}};

constexpr uint32_t Face = 0xFFD4D0C8;
constexpr uint32_t Text = 0xFF000000;
constexpr uint32_t Lit = 0xFF0A246A;
constexpr uint32_t LitText = 0xFFFFFFFF;
constexpr uint32_t Light = 0xFFFFFFFF;
constexpr uint32_t Shadow = 0xFF808080;
constexpr uint32_t Dark = 0xFF404040;

constexpr int BarLeft = 2;
constexpr int TitlePadding = 6;
constexpr int ItemHeight = 20;
constexpr int ItemLeft = 18;
constexpr int ItemRight = 18;
constexpr int PopupBorder = 3;

// Clips the rectangle to the buffer first, so one partly or wholly outside is harmless: x -3 with
// width 10 fills columns 0 to 6. The pitch counts pixels, not bytes.
void Fill(uint32_t* pixels, int width, int height, int pitch, MenuRect r, uint32_t colour) {
    const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
    const int x1 = std::min(r.x + r.width, width), y1 = std::min(r.y + r.height, height);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x)
            pixels[static_cast<size_t>(y) * static_cast<size_t>(pitch) + static_cast<size_t>(x)] = colour;
    }
}

// Draws the label with its mnemonic underlined; x, y is the text's top-left corner.
void DrawLabel(const BitmapFont* font, const char* label, int x, int y, uint32_t colour, uint32_t* pixels,
               int width, int height, int pitch) {
    if (font == nullptr) return;
    const MenuLabel parsed = _parsemenulabel(label);
    font->DrawText(parsed.text, x, y, colour, pixels, width, height, pitch);
    if (parsed.underline < 0) return;
    // The underline is a byte offset, so the text before it is copied out and measured to find
    // where the line starts. The copy has the size of the whole text and always has room for the
    // terminator.
    char prefix[sizeof parsed.text];
    std::copy(parsed.text, parsed.text + parsed.underline, prefix);
    prefix[parsed.underline] = '\0';
    const char* at = parsed.text + parsed.underline;
    const int ux = x + font->TextWidth(prefix);
    const int uw = font->Advance(_nextutf8(at));
    Fill(pixels, width, height, pitch, MenuRect{ux, y + font->Height() - 1, uw, 1}, colour);
}

}  // namespace

// The order here is the left-to-right order of the titles, and popup indexes this table. Each
// count must match its item array.
const MenuPopupDef MainMenu[2] = {
    {"ﾌｧｲﾙ(&F)", FileItems, 1},
    {"ﾍﾙﾌﾟ(&H)", HelpItems, 1},
};

// For "ﾌｧｲﾙ(&F)" in UTF-8, four 3-byte characters and the bracket come first, so underline is 13,
// mnemonic is 'F' and the text loses its '&'. A null label gives an empty text with no mnemonic.
MenuLabel _parsemenulabel(const char* label) {
    MenuLabel result;
    if (label == nullptr) return result;
    size_t out = 0;
    // One byte is kept for the terminator, so a longer label is cut at 95 bytes.
    for (const char* p = label; *p != '\0' && out + 1 < sizeof result.text; ++p) {
        if (*p == '&') {
            ++p;
            if (*p == '\0') break;
            // "&&" is a plain '&'.
            if (*p != '&' && result.underline < 0) {
                // Only the first mark counts; later ones are dropped from the text without moving
                // the underline.
                result.underline = static_cast<int>(out);
                const char c = *p;
                // Upper case makes the letter equal to its virtual-key code, which the key
                // handling compares directly.
                result.mnemonic = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
            }
        }
        result.text[out++] = *p;
    }
    result.text[out] = '\0';
    return result;
}

// The font is borrowed and must outlive the bar. It may be null: fixed widths then stand in and no
// labels are drawn.
MenuBar::MenuBar(const BitmapFont* font) : font(font) {}

// An out-of-range index is clamped, so popup can index MainMenu without further checks. A popup
// opened by mouse starts with no item lit, as the pointer will pick one.
void MenuBar::Start(int popupIndex, bool open, bool mouse) {
    popup = std::clamp(popupIndex, 0, MainMenuPopups - 1);
    mode = open ? Mode::Open : Mode::Bar;
    byMouse = mouse;
    item = open && !mouse ? 0 : -1;
}

void MenuBar::Close() {
    mode = Mode::Closed;
    item = -1;
}

int MenuBar::PopupForMnemonic(int vk) const {
    for (int i = 0; i < MainMenuPopups; ++i) {
        if (_parsemenulabel(MainMenu[i].label).mnemonic == vk) return i;
    }
    return -1;
}

// Walks the titles from the left, adding up widths. Without a font each is 64 + 2 * 6 = 76 wide,
// so they start at x 2 and 78. An unknown index gives an empty rectangle, which contains no point.
MenuRect MenuBar::TitleRect(int index) const {
    int x = BarLeft;
    for (int i = 0; i < MainMenuPopups; ++i) {
        const int w = (font != nullptr ? font->TextWidth(_parsemenulabel(MainMenu[i].label).text) : 64) +
                      2 * TitlePadding;
        if (i == index) return MenuRect{x, 1, w, BarHeight - 2};
        x += w;
    }
    return MenuRect{};
}

int MenuBar::TitleAt(int x, int y) const {
    for (int i = 0; i < MainMenuPopups; ++i) {
        if (TitleRect(i).Contains(x, y)) return i;
    }
    return -1;
}

int MenuBar::PopupWidth(int index) const {
    int widest = 0;
    const MenuPopupDef& def = MainMenu[index];
    for (int i = 0; i < def.itemCount; ++i) {
        const int w = font != nullptr ? font->TextWidth(_parsemenulabel(def.items[i].label).text) : 128;
        widest = std::max(widest, w);
    }
    return widest + ItemLeft + ItemRight + 2 * PopupBorder;
}

MenuRect MenuBar::PopupRect(int windowWidth) const {
    // The empty rectangle makes hit tests fail while no popup is shown.
    if (mode != Mode::Open) return MenuRect{};
    const MenuRect title = TitleRect(popup);
    MenuRect r;
    r.width = PopupWidth(popup);
    r.height = MainMenu[popup].itemCount * ItemHeight + 2 * PopupBorder;
    // A popup that would leave the window's right edge moves left to fit.
    r.x = std::max(0, std::min(title.x, windowWidth - r.width));
    r.y = BarHeight;
    return r;
}

int MenuBar::ItemAt(int x, int y, int windowWidth) const {
    const MenuRect r = PopupRect(windowWidth);
    if (!r.Contains(x, y)) return -1;
    const int row = (y - r.y - PopupBorder) / ItemHeight;
    // The border needs its own test because division rounds toward zero: 1 pixel down gives (1 -
    // 3) / 20 = 0, which would pass for the first row.
    if (y - r.y < PopupBorder || row < 0 || row >= MainMenu[popup].itemCount) return -1;
    return row;
}

// With no item lit this returns an empty outcome and leaves the menu open.
MenuOutcome MenuBar::Choose() {
    MenuOutcome outcome;
    if (mode != Mode::Open || item < 0 || item >= MainMenu[popup].itemCount) return outcome;
    // The command is read before Close, which resets item.
    outcome.command = MainMenu[popup].items[item].command;
    outcome.closed = true;
    outcome.redraw = true;
    Close();
    return outcome;
}

MenuOutcome MenuBar::Key(int vk) {
    MenuOutcome outcome;
    if (mode == Mode::Closed) return outcome;
    outcome.redraw = true;
    const int count = MainMenu[popup].itemCount;
    switch (vk) {
        case VK_ESCAPE:
            // Escape steps back from a keyboard-driven popup to the bar, but ends a mouse-driven
            // menu at once.
            if (mode == Mode::Open && !byMouse) {
                mode = Mode::Bar;
                item = -1;
            } else {
                Close();
                outcome.closed = true;
            }
            return outcome;
        case VK_MENU:
        case VK_F10:
            Close();
            outcome.closed = true;
            return outcome;
        case VK_LEFT:
        case VK_RIGHT:
            // Adding the count less one steps back without going negative: from 0, left gives (0 +
            // 1) % 2 = 1.
            popup = (popup + (vk == VK_RIGHT ? 1 : MainMenuPopups - 1)) % MainMenuPopups;
            item = mode == Mode::Open ? 0 : -1;
            byMouse = false;
            return outcome;
        case VK_DOWN:
        case VK_UP:
            if (mode == Mode::Bar) {
                mode = Mode::Open;
                item = 0;
            } else {
                // With nothing lit, either arrow lights the first item; otherwise the selection
                // wraps at both ends.
                item = item < 0 ? 0 : (item + (vk == VK_DOWN ? 1 : count - 1)) % count;
            }
            byMouse = false;
            return outcome;
        case VK_RETURN:
            if (mode == Mode::Bar) {
                mode = Mode::Open;
                item = 0;
                byMouse = false;
                return outcome;
            }
            return Choose();
        default:
            break;
    }
    // On the bar a letter opens the matching popup; in an open popup it chooses the matching item
    // at once.
    if (vk >= 'A' && vk <= 'Z') {
        if (mode == Mode::Bar) {
            const int found = PopupForMnemonic(vk);
            if (found >= 0) Start(found, true, false);
            return outcome;
        }
        for (int i = 0; i < count; ++i) {
            if (_parsemenulabel(MainMenu[popup].items[i].label).mnemonic == vk) {
                item = i;
                return Choose();
            }
        }
    }
    outcome.redraw = false;
    return outcome;
}

MenuOutcome MenuBar::MouseDown(int x, int y, int windowWidth) {
    MenuOutcome outcome;
    outcome.redraw = true;
    const int title = TitleAt(x, y);
    if (title >= 0) {
        // A click on the open popup's own title closes it again.
        if (mode == Mode::Open && title == popup) {
            Close();
            outcome.closed = true;
        } else {
            Start(title, true, true);
        }
        return outcome;
    }
    // Pressing only lights the row; the command waits for the release in MouseUp.
    if (mode == Mode::Open && PopupRect(windowWidth).Contains(x, y)) {
        item = ItemAt(x, y, windowWidth);
        byMouse = true;
        return outcome;
    }
    Close();
    outcome.closed = true;
    return outcome;
}

MenuOutcome MenuBar::MouseUp(int x, int y, int windowWidth) {
    if (mode != Mode::Open) return MenuOutcome{};
    const int at = ItemAt(x, y, windowWidth);
    // A release off the items keeps the popup open, so a title can be clicked and released before
    // an item is picked.
    if (at < 0) return MenuOutcome{};
    item = at;
    return Choose();
}

MenuOutcome MenuBar::MouseMove(int x, int y, int windowWidth) {
    MenuOutcome outcome;
    if (mode != Mode::Open) return outcome;
    const int title = TitleAt(x, y);
    // Sliding onto another title switches popups, but only while one is already open.
    if (title >= 0 && title != popup) {
        Start(title, true, true);
        outcome.redraw = true;
        return outcome;
    }
    if (PopupRect(windowWidth).Contains(x, y)) {
        const int at = ItemAt(x, y, windowWidth);
        if (at != item) {
            item = at;
            outcome.redraw = true;
        }
    } else if (byMouse && item >= 0) {
        // A selection last driven by the keyboard stays lit when the pointer is elsewhere, so a
        // stray mouse movement does not lose it.
        item = -1;
        outcome.redraw = true;
    }
    return outcome;
}

void MenuBar::DrawBar(uint32_t* pixels, int width, int pitch) const {
    Fill(pixels, width, BarHeight, pitch, MenuRect{0, 0, width, BarHeight}, Face);
    // The line takes row 19, while titles cover rows 1 to 18, so a lit title never hides it.
    Fill(pixels, width, BarHeight, pitch, MenuRect{0, BarHeight - 1, width, 1}, Shadow);
    const int textTop = (BarHeight - (font != nullptr ? font->Height() : 16)) / 2;
    for (int i = 0; i < MainMenuPopups; ++i) {
        const MenuRect r = TitleRect(i);
        const bool lit = mode != Mode::Closed && i == popup;
        if (lit) Fill(pixels, width, BarHeight, pitch, r, Lit);
        DrawLabel(font, MainMenu[i].label, r.x + TitlePadding, textTop, lit ? LitText : Text, pixels, width,
                  BarHeight, pitch);
    }
}

// Coordinates start at the popup's own corner, not the window's. The row layout must match ItemAt,
// or clicks would land on a different item than the one drawn.
void MenuBar::DrawPopup(uint32_t* pixels, int width, int height, int pitch) const {
    Fill(pixels, width, height, pitch, MenuRect{0, 0, width, height}, Face);
    // A raised frame: light top and left, shadow and dark bottom and right.
    Fill(pixels, width, height, pitch, MenuRect{0, 0, width, 1}, Face);
    Fill(pixels, width, height, pitch, MenuRect{1, 1, width - 2, 1}, Light);
    Fill(pixels, width, height, pitch, MenuRect{1, 1, 1, height - 2}, Light);
    // The darker edges are drawn after the light ones because they overlap at the corners, where
    // the later colour wins.
    Fill(pixels, width, height, pitch, MenuRect{0, height - 1, width, 1}, Dark);
    Fill(pixels, width, height, pitch, MenuRect{width - 1, 0, 1, height}, Dark);
    Fill(pixels, width, height, pitch, MenuRect{1, height - 2, width - 2, 1}, Shadow);
    Fill(pixels, width, height, pitch, MenuRect{width - 2, 1, 1, height - 2}, Shadow);
    if (mode != Mode::Open) return;
    const MenuPopupDef& def = MainMenu[popup];
    const int textTop = (ItemHeight - (font != nullptr ? font->Height() : 16)) / 2;
    for (int i = 0; i < def.itemCount; ++i) {
        const MenuRect r{PopupBorder, PopupBorder + i * ItemHeight, width - 2 * PopupBorder, ItemHeight};
        const bool lit = i == item;
        if (lit) Fill(pixels, width, height, pitch, r, Lit);
        DrawLabel(font, def.items[i].label, r.x + ItemLeft, r.y + textTop, lit ? LitText : Text, pixels,
                  width, height, pitch);
    }
}

/*
 * Turns drawing result codes into readable trace lines and sends them to one sink, using bounded
 * text routines of its own. A number given to _tracecode becomes a context for _traceerror, which
 * finds the row through _errorname, composes the line with _format and hands it to _trace. The
 * sink serves the listener first, then standard error if the environment asked for it. The
 * listener pointer and that one-time decision are the only state that lasts between calls.
 * _appenderror stands apart from this path and writes its text straight to a file.
 */
#include "platform/trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/surface.h"

// Each row: the code, then its name, a separator and what the code means.
const std::array<ErrorName, 107> ErrorNameTable{{
    {DD_OK, "DD_OK,//\t\t\t要求は成功し完了した。 "},
    {DDERR_ALREADYINITIALIZED, "DDERR_ALREADYINITIALIZED  ,// オブジェクトはすでに初期化されている。 "},
    {DDERR_BLTFASTCANTCLIP, "DDERR_BLTFASTCANTCLIP  ,// クリッパが付いている転送先にBltFastはできない。 "},
    {DDERR_CANNOTATTACHSURFACE,
     "DDERR_CANNOTATTACHSURFACE  ,// 要求されたサーフェスを付けることができない。 "},
    {DDERR_CANNOTDETACHSURFACE,
     "DDERR_CANNOTDETACHSURFACE  ,// 要求されたサーフェスを切り離すことができない。 "},
    {DDERR_CANTCREATEDC, "DDERR_CANTCREATEDC  ,// デバイスコンテキストを作れなかった。 "},
    {DDERR_CANTDUPLICATE, "DDERR_CANTDUPLICATE  ,// 主サーフェスや暗黙に作られたサーフェスは複製できない。 "},
    {DDERR_CANTLOCKSURFACE, "DDERR_CANTLOCKSURFACE  ,// このサーフェスはロックできない。 "},
    {DDERR_CANTPAGELOCK, "DDERR_CANTPAGELOCK  ,// サーフェスのページロックに失敗した。 "},
    {DDERR_CANTPAGEUNLOCK, "DDERR_CANTPAGEUNLOCK  ,// サーフェスのページロック解除に失敗した。 "},
    {DDERR_CLIPPERISUSINGHWND,
     "DDERR_CLIPPERISUSINGHWND  ,// ウィンドウを監視しているクリッパにクリップリストは設定できない。 "},
    {DDERR_COLORKEYNOTSET, "DDERR_COLORKEYNOTSET  ,// 転送元のカラーキーが設定されていない。 "},
    {DDERR_CURRENTLYNOTAVAIL, "DDERR_CURRENTLYNOTAVAIL  ,// 今はその機能を使うことができない。 "},
    {DDERR_DCALREADYCREATED,
     "DDERR_DCALREADYCREATED  ,// このサーフェスのデバイスコンテキストはすでに返されている。 "},
    {DDERR_DEVICEDOESNTOWNSURFACE,
     "DDERR_DEVICEDOESNTOWNSURFACE  ,// 別のデバイスが作ったサーフェスは使えない。 "},
    {DDERR_DIRECTDRAWALREADYCREATED,
     "DDERR_DIRECTDRAWALREADYCREATED  ,// このドライバのDirectDrawオブジェクトはすでに作られている。 "},
    {DDERR_EXCEPTION, "DDERR_EXCEPTION  ,// 要求の処理中に例外が起きた。 "},
    {DDERR_EXCLUSIVEMODEALREADYSET, "DDERR_EXCLUSIVEMODEALREADYSET  ,// 排他モードはすでに設定されている。 "},
    {DDERR_GENERIC, "DDERR_GENERIC  ,// 未定義のエラー状態である。 "},
    {DDERR_HEIGHTALIGN, "DDERR_HEIGHTALIGN  ,// 矩形の高さが必要な境界に揃っていない。 "},
    {DDERR_HWNDALREADYSET, "DDERR_HWNDALREADYSET  ,// 協調レベルのウィンドウはすでに設定されている。 "},
    {DDERR_HWNDSUBCLASSED,
     "DDERR_HWNDSUBCLASSED  ,// ウィンドウがサブクラス化されているので状態を戻せない。 "},
    {DDERR_IMPLICITLYCREATED, "DDERR_IMPLICITLYCREATED  ,// 暗黙に作られたサーフェスは元に戻せない。 "},
    {DDERR_INCOMPATIBLEPRIMARY,
     "DDERR_INCOMPATIBLEPRIMARY  ,// 主サーフェスの作成要求が既存の主サーフェスと合わない。 "},
    {DDERR_INVALIDCAPS, "DDERR_INVALIDCAPS  ,// 渡された能力のビットが正しくない。 "},
    {DDERR_INVALIDCLIPLIST, "DDERR_INVALIDCLIPLIST  ,// このクリップリストには対応していない。 "},
    {DDERR_INVALIDDIRECTDRAWGUID,
     "DDERR_INVALIDDIRECTDRAWGUID  ,// 渡されたGUIDはDirectDrawドライバを表していない。 "},
    {DDERR_INVALIDMODE, "DDERR_INVALIDMODE  ,// 要求された表示モードには対応していない。 "},
    {DDERR_INVALIDOBJECT, "DDERR_INVALIDOBJECT  ,// 渡されたオブジェクトは正しくない。 "},
    {DDERR_INVALIDPARAMS, "DDERR_INVALIDPARAMS  ,// 渡された引数の一つ以上が正しくない。 "},
    {DDERR_INVALIDPIXELFORMAT, "DDERR_INVALIDPIXELFORMAT  ,// 指定されたピクセル形式は正しくない。 "},
    {DDERR_INVALIDPOSITION, "DDERR_INVALIDPOSITION  ,// 転送先でのオーバーレイの位置が正しくない。 "},
    {DDERR_INVALIDRECT, "DDERR_INVALIDRECT  ,// 与えられた矩形が無効である。 "},
    {DDERR_INVALIDSURFACETYPE, "DDERR_INVALIDSURFACETYPE  ,// サーフェスの種類がこの操作に合わない。 "},
    {DDERR_LOCKEDSURFACES, "DDERR_LOCKEDSURFACES  ,// ロックされたサーフェスがあるので操作できない。 "},
    {DDERR_MOREDATA, "DDERR_MOREDATA  , // 渡されたバッファに収まるより多くのデータがある。 "},
    {DDERR_NO3D, "DDERR_NO3D ,// 3Dの機能がない。 "},
    {DDERR_NOALPHAHW, "DDERR_NOALPHAHW  ,// アルファの機能を持つハードウェアがない。 "},
    {DDERR_NOBLTHW, "DDERR_NOBLTHW ,// 転送の機能を持つハードウェアがない。 "},
    {DDERR_NOCLIPLIST, "DDERR_NOCLIPLIST  ,// クリップリストがない。 "},
    {DDERR_NOCLIPPERATTACHED, "DDERR_NOCLIPPERATTACHED  ,// サーフェスにクリッパが付いていない。 "},
    {DDERR_NOCOLORCONVHW, "DDERR_NOCOLORCONVHW  ,// 色変換の機能を持つハードウェアがない。 "},
    {DDERR_NOCOLORKEY, "DDERR_NOCOLORKEY  ,// サーフェスにカラーキーがない。 "},
    {DDERR_NOCOLORKEYHW, "DDERR_NOCOLORKEYHW  ,// カラーキーの機能を持つハードウェアがない。 "},
    {DDERR_NOCOOPERATIVELEVELSET,
     "DDERR_NOCOOPERATIVELEVELSET  ,// 協調レベルが設定されないまま作成の関数が呼ばれた。 "},
    {DDERR_NODC, "DDERR_NODC  ,// このサーフェスにデバイスコンテキストはない。 "},
    {DDERR_NODDROPSHW, "DDERR_NODDROPSHW  ,// DirectDrawのラスタ演算の機能を持つハードウェアがない。 "},
    {DDERR_NODIRECTDRAWHW, "DDERR_NODIRECTDRAWHW  ,// ハードウェアがないのでオブジェクトを作れなかった。 "},
    {DDERR_NODIRECTDRAWSUPPORT, "DDERR_NODIRECTDRAWSUPPORT  ,// この表示ドライバではDirectDrawを使えない。 "},
    {DDERR_NOEMULATION, "DDERR_NOEMULATION  ,//\tソフトウェアによる代行はできない。 "},
    {DDERR_NOEXCLUSIVEMODE, "DDERR_NOEXCLUSIVEMODE  ,// この操作には排他モードが必要である。 "},
    {DDERR_NOFLIPHW, "DDERR_NOFLIPHW  ,// 見えるサーフェスの切り替えには対応していない。 "},
    {DDERR_NOGDI, "DDERR_NOGDI ,// GDIがない。 "},
    {DDERR_NOHWND, "DDERR_NOHWND  ,//\tウィンドウが協調レベルで設定されていない。 "},
    {DDERR_NOMIPMAPHW, "DDERR_NOMIPMAPHW  ,// ミップマップの機能を持つハードウェアがない。 "},
    {DDERR_NOMIRRORHW, "DDERR_NOMIRRORHW  ,// 鏡像の機能を持つハードウェアがない。 "},
    {DDERR_NONONLOCALVIDMEM, "DDERR_NONONLOCALVIDMEM  ,// 非ローカルのビデオメモリがない。 "},
    {DDERR_NOOPTIMIZEHW, "DDERR_NOOPTIMIZEHW  ,// 最適化されたサーフェスには対応していない。 "},
    {DDERR_NOOVERLAYDEST, "DDERR_NOOVERLAYDEST  ,// オーバーレイの転送先がない。 "},
    {DDERR_NOOVERLAYHW, "DDERR_NOOVERLAYHW  ,// オーバーレイの機能を持つハードウェアがない。 "},
    {DDERR_NOPALETTEATTACHED, "DDERR_NOPALETTEATTACHED  ,// サーフェスにパレットが付いていない。 "},
    {DDERR_NOPALETTEHW, "DDERR_NOPALETTEHW  ,// 16色または256色のパレットには対応していない。 "},
    {DDERR_NORASTEROPHW, "DDERR_NORASTEROPHW  ,// ラスタ演算の機能を持つハードウェアがない。 "},
    {DDERR_NOROTATIONHW, "DDERR_NOROTATIONHW  ,// 回転の機能を持つハードウェアがない。 "},
    {DDERR_NOSTRETCHHW, "DDERR_NOSTRETCHHW  ,// 拡大縮小の機能を持つハードウェアがない。 "},
    {DDERR_NOT4BITCOLOR, "DDERR_NOT4BITCOLOR  ,// 4ビットカラーのパレットでないサーフェスである。 "},
    {DDERR_NOT4BITCOLORINDEX,
     "DDERR_NOT4BITCOLORINDEX  ,// 4ビットカラーのインデックスのパレットでないサーフェスである。 "},
    {DDERR_NOT8BITCOLOR, "DDERR_NOT8BITCOLOR  ,// 8ビットカラーのサーフェスでない。 "},
    {DDERR_NOTAOVERLAYSURFACE,
     "DDERR_NOTAOVERLAYSURFACE  ,// オーバーレイでないサーフェスにオーバーレイの操作をした。 "},
    {DDERR_NOTEXTUREHW, "DDERR_NOTEXTUREHW  ,// テクスチャの機能を持つハードウェアがない。 "},
    {DDERR_NOTFLIPPABLE, "DDERR_NOTFLIPPABLE  ,// 切り替えのできないサーフェスを切り替えようとした。 "},
    {DDERR_NOTFOUND, "DDERR_NOTFOUND  , // 要求された項目は見つからなかった。 "},
    {DDERR_NOTINITIALIZED, "DDERR_NOTINITIALIZED  ,// 初期化される前にメソッドが呼ばれた。 "},
    {DDERR_NOTLOADED, "DDERR_NOTLOADED  ,// 最適化されたサーフェスにまだメモリが割り当てられていない。 "},
    {DDERR_NOTLOCKED, "DDERR_NOTLOCKED  ,// ロックされていないサーフェスのロックを解除しようとした。 "},
    {DDERR_NOTPAGELOCKED, "DDERR_NOTPAGELOCKED  ,// ページロックされていないサーフェスを解除しようとした。 "},
    {DDERR_NOTPALETTIZED, "DDERR_NOTPALETTIZED  ,// 作られたサーフェスはパレット式でない。 "},
    {DDERR_NOVSYNCHW, "DDERR_NOVSYNCHW  ,// 垂直同期の機能を持つハードウェアがない。 "},
    {DDERR_NOZBUFFERHW, "DDERR_NOZBUFFERHW  ,// Zバッファの機能を持つハードウェアがない。 "},
    {DDERR_NOZOVERLAYHW, "DDERR_NOZOVERLAYHW  ,// オーバーレイの重なり順の機能を持つハードウェアがない。 "},
    {DDERR_OUTOFCAPS, "DDERR_OUTOFCAPS  ,// この操作に必要なハードウェアはすでに使われている。 "},
    {DDERR_OUTOFMEMORY, "DDERR_OUTOFMEMORY  ,// DirectDrawが処理を行うのに十分なメモリがない。 "},
    {DDERR_OUTOFVIDEOMEMORY,
     "DDERR_OUTOFVIDEOMEMORY  ,// DirectDrawが処理を行うのに十分なディスプレイ メモリがない。 "},
    {DDERR_OVERLAYCANTCLIP,
     "DDERR_OVERLAYCANTCLIP  ,// ハードウェアはオーバーレイの切り抜きに対応していない。 "},
    {DDERR_OVERLAYCOLORKEYONLYONEACTIVE,
     "DDERR_OVERLAYCOLORKEYONLYONEACTIVE  ,// オーバーレイのカラーキーは一度に一つしか使えない。 "},
    {DDERR_OVERLAYNOTVISIBLE, "DDERR_OVERLAYNOTVISIBLE  ,// 隠れているオーバーレイの位置を尋ねた。 "},
    {DDERR_PALETTEBUSY, "DDERR_PALETTEBUSY  ,// パレットが別のスレッドにロックされている。 "},
    {DDERR_PRIMARYSURFACEALREADYEXISTS,
     "DDERR_PRIMARYSURFACEALREADYEXISTS  ,// このプロセスはすでに主サーフェスを作っている。 "},
    {DDERR_REGIONTOOSMALL, "DDERR_REGIONTOOSMALL  ,// 渡された領域が小さすぎる。 "},
    {DDERR_SURFACEALREADYATTACHED,
     "DDERR_SURFACEALREADYATTACHED  ,// すでに付いているサーフェスをもう一度付けようとした。 "},
    {DDERR_SURFACEALREADYDEPENDENT,
     "DDERR_SURFACEALREADYDEPENDENT  ,// すでに依存しているサーフェスに依存させようとした。 "},
    {DDERR_SURFACEBUSY,
     "DDERR_SURFACEBUSY  ,// サーフェスが別のスレッドにロックされているのでアクセスできない。 "},
    {DDERR_SURFACEISOBSCURED, "DDERR_SURFACEISOBSCURED  ,// サーフェスが隠れているのでアクセスできない。 "},
    {DDERR_SURFACELOST,
     "DDERR_SURFACELOST  ,// "
     "サーフェスのメモリが失われたのでアクセスできない。表示モードの変更や別のアプリケーションの排他的な使用"
     "でメモリが解放されると起きる。使うにはサーフェスを元に戻して描き直さなければならない。 "},
    {DDERR_SURFACENOTATTACHED, "DDERR_SURFACENOTATTACHED  ,// 要求されたサーフェスは付いていない。 "},
    {DDERR_TOOBIGHEIGHT, "DDERR_TOOBIGHEIGHT  ,// 要求された高さが大きすぎる。 "},
    {DDERR_TOOBIGSIZE, "DDERR_TOOBIGSIZE  ,// 要求された大きさが大きすぎる。 "},
    {DDERR_TOOBIGWIDTH, "DDERR_TOOBIGWIDTH  ,// 要求された幅が大きすぎる。 "},
    {DDERR_UNSUPPORTED, "DDERR_UNSUPPORTED  ,// その操作には対応していない。 "},
    {DDERR_UNSUPPORTEDFORMAT, "DDERR_UNSUPPORTEDFORMAT  ,// 要求されたピクセル形式には対応していない。 "},
    {DDERR_UNSUPPORTEDMASK, "DDERR_UNSUPPORTEDMASK  ,// 要求されたビットマスクには対応していない。 "},
    {DDERR_UNSUPPORTEDMODE, "DDERR_UNSUPPORTEDMODE  ,// この表示モードには対応していない。 "},
    {DDERR_VERTICALBLANKINPROGRESS, "DDERR_VERTICALBLANKINPROGRESS  ,// 垂直帰線期間の最中である。 "},
    {DDERR_VIDEONOTACTIVE, "DDERR_VIDEONOTACTIVE  ,// ビデオポートが動いていない。 "},
    {DDERR_WASSTILLDRAWING, "DDERR_WASSTILLDRAWING  ,// 前の転送がまだ終わっていない。 "},
    {DDERR_WRONGMODE, "DDERR_WRONGMODE  ,// 別の表示モードで作られたサーフェスは元に戻せない。 "},
    {DDERR_XALIGN,
     "DDERR_XALIGN  // 与えられた矩形を必要とされる範囲に水平一列に並べることができなかった。 "},

}};

namespace {

// Bounds the scans for a closing zero, so a text that lacks one is not followed without end.
// _format also uses it to stop a field width from growing.
constexpr int TextLimit = 10000;

// One slot, null until SetTraceListener fills it; a second listener replaces the first.
TraceListener Listener = nullptr;

// Whether lines go to standard error: decided once, from MOFU_TRACE, at the first line.
bool TraceToStandardError() {
    // The initializer runs on the first call only, so changing the variable later has no effect.
    // _trace returns early on null, so a null text does not trigger the decision.
    static const bool enabled = [] {
        const char* value = std::getenv("MOFU_TRACE");
        // Only the presence of a first character counts: "0" switches the output on just as "1"
        // does.
        return value != nullptr && value[0] != '\0';
    }();
    return enabled;
}

// Appends one character while room is left for the closing zero.
struct Output {
    // Borrowed from the caller of _format, which has already refused a null buffer or a size of 0.
    char* out;
    // The whole capacity, closing zero included.
    std::size_t size;
    // Both the number of characters stored and the index where the closing zero will go, so it
    // must stay below size.
    std::size_t length = 0;
    void Put(char c) {
        // With size 4, characters land at 0, 1 and 2; a fourth is dropped because 3 + 1 is not
        // below 4. Dropped characters are not counted either.
        if (length + 1 < size) out[length++] = c;
    }
};

}  // namespace

void _trace(const char* text) {
    if (text == nullptr) return;
    // The listener receives the caller's own pointer. From _traceerror that is a local buffer,
    // gone after the return, so a listener that keeps the line must copy it.
    if (Listener != nullptr) Listener(text);
    // fputs adds no line feed; the text must bring its own, as the lines from _traceerror do.
    if (TraceToStandardError()) std::fputs(text, stderr);
}

void SetTraceListener(TraceListener listener) {
    Listener = listener;
}

bool _errorname(int32_t code, char* out, std::size_t size) {
    // The scan stops at the first match, so a row placed ahead of another with the same code takes
    // over its name.
    for (const ErrorName& row : ErrorNameTable) {
        if (row.code != code) continue;
        // With no buffer the call still tells whether the code is known.
        if (out != nullptr && size > 0) _strcopy(out, size, row.text);
        return true;
    }
    return false;
}

int _traceerror(int32_t code, const char* context) {
    char name[TraceLineSize];
    // An unknown code leaves here, before the unfilled name could be read.
    if (!_errorname(code, name, sizeof name)) return 0;
    char line[TraceLineSize];
    // A null context leaves the line ending in "::" and the line feed. If the text needs more than
    // the 511 characters that fit, _format drops the tail, line feed included, and returns 511;
    // the check below then overwrites the character at index 510.
    const int length = _format(line, "%s::%s\n", name, context != nullptr ? context : "");
    // A line cut to its buffer still ends with its line feed.
    if (length > 0 && line[length - 1] != '\n') line[length - 1] = '\n';
    _trace(line);
    // Says that the code had a row, not that a listener or standard error took the line.
    return 1;
}

int _tracecode(int32_t code, int number) {
    // At most 4 characters, 10 digits and a tab, so 32 bytes always suffice. Having no width, the
    // field drops a minus sign: -5 gives "i ::5" and the tab.
    char context[32];
    _format(context, "i ::%d\t", number);
    return _traceerror(code, context);
}

// The compiler cannot match these arguments to the format: each "%s" must meet a const char* and
// each "%d" an int32_t, in order. Any other '%' takes no argument, so the following ones stay in
// step.
int _format(char* out, std::size_t size, const char* format, ...) {
    if (out == nullptr || size == 0) return 0;
    Output o{out, size};
    va_list args;
    va_start(args, format);
    const char* p = format != nullptr ? format : "";
    while (*p != '\0') {
        if (*p != '%') {
            o.Put(*p++);
            continue;
        }
        // q looks ahead while p stays on the '%', so a sequence that proves to be no conversion
        // can still be copied from its start.
        const char* q = p + 1;
        int width = 0;
        while (*q >= '0' && *q <= '9') {
            // Digits past the limit are skipped but not added, which keeps the width from
            // overflowing: 123456 stops at 12345.
            if (width < TextLimit) width = width * 10 + (*q - '0');
            ++q;
        }
        if (*q == 's') {
            // The width is ignored for text. A null prints nothing but still uses up its argument.
            const char* text = va_arg(args, const char*);
            for (int i = 0; text != nullptr && text[i] != '\0' && i < TextLimit; ++i) o.Put(text[i]);
            p = q + 1;
        } else if (*q == 'd') {
            const int32_t value = va_arg(args, int32_t);
            const bool negative = value < 0;
            // Negating as unsigned also covers the lowest int32_t, whose magnitude 2147483648 does
            // not fit in the signed type.
            uint32_t magnitude = negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
            // Ten digits hold the largest magnitude, 2147483648.
            char digits[10];
            int count = 0;
            // The body runs once even for 0, giving "0". Digits are stored lowest first: 407
            // becomes 7, 0, 4.
            do {
                digits[count++] = static_cast<char>('0' + magnitude % 10);
                magnitude /= 10;
            } while (magnitude != 0);
            // Deliberate: the field is exactly the width; with no width it is as wide as
            // the digits, so a negative number loses its sign, and a number wider than its
            // field loses its leading digits.
            const int field = width > 0 ? width : count;
            // i counts places from the right, matching the order of digits. For -42 in width 5,
            // places 4 and 3 are spaces, 2 is the sign, then come 4 and 2; in width 2 only "42"
            // remains.
            for (int i = field - 1; i >= 0; --i) {
                if (i < count) {
                    o.Put(digits[i]);
                } else if (negative && i == count) {
                    o.Put('-');
                } else {
                    o.Put(' ');
                }
            }
            p = q + 1;
        } else {
            // Not a conversion: the '%' stands as it is and copying goes on after it.
            o.Put('%');
            // Only the '%' is consumed, so "%5x" comes out unchanged. "%%" is no escape: "%%d"
            // writes one '%' and then converts a number.
            ++p;
        }
    }
    va_end(args);
    // Put keeps length at size - 1 or less, so this index is inside the buffer.
    out[o.length] = '\0';
    return static_cast<int>(o.length);
}

int _strequal(const char* a, const char* b) {
    // Null equals nothing, not even another null.
    if (a == nullptr || b == nullptr) return 0;
    // Texts of up to 10000 characters are compared through their closing zeros.
    for (int i = 0; i <= TextLimit; ++i) {
        // Differences are tested first, so a zero found in a on the next line is also the end of
        // b.
        if (a[i] != b[i]) return 0;
        if (a[i] == '\0') return 1;
    }
    return 0;
}

int _strcopy(char* destination, std::size_t size, const char* source) {
    if (destination == nullptr || size == 0) return 0;
    std::size_t i = 0;
    if (source != nullptr) {
        // Room for the zero is kept back: "abcdef" into 4 bytes gives "abc" and returns 3.
        for (; i + 1 < size && source[i] != '\0'; ++i) destination[i] = source[i];
    }
    // Reached for a null source too, which leaves an empty text.
    destination[i] = '\0';
    return static_cast<int>(i);
}

int _strlength(const char* text) {
    if (text == nullptr) return 0;
    int length = 0;
    while (length < TextLimit && text[length] != '\0') ++length;
    // A result of 10000 can also mean that the text goes on.
    return length;
}

bool _appenderror(const char* text) {
    // Existing content is kept, and the position starts at 0, hence the seek to the end before
    // writing.
    const int file = ::open("error.txt", O_RDWR | O_CREAT, 0644);
    if (file < 0) return false;
    bool written = ::lseek(file, 0, SEEK_END) >= 0;
    const int length = _strlength(text);
    // A null or empty text skips this write and still gets its line ending. A partial write counts
    // as failure, and each later step runs only if the earlier ones succeeded.
    if (written && length > 0) written = ::write(file, text, static_cast<std::size_t>(length)) == length;
    if (written) written = ::write(file, "\r\n", 2) == 2;
    if (written) {
        // The position after the line ending becomes the end of the file.
        const off_t end = ::lseek(file, 0, SEEK_CUR);
        written = end >= 0 && ::ftruncate(file, end) == 0;
    }
    ::close(file);
    return written;
}

/*
 * Turns bytes from outside the program into text a terminal can show safely, in two stages.
 * guess_encoding picks one encoding for all of a song's texts at once. decode_text converts each
 * text from the forced or guessed encoding into the program's encoding. printable then escapes
 * whatever is still a control character or not a character at all. Off Windows, iconv does the
 * converting, and utf8_character is the one decoder that valid_utf8 and printable share; on
 * Windows, names map to code pages and text passes through UTF-16 before being written out in code
 * page 932.
 */
#include "shown_text.h"

#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <iconv.h>
#endif

namespace {

// Writes \xNN with two uppercase hex digits from the low byte of value, e.g. 0x9B gives \x9B.
// Callers pass a single byte or a control code, and every control code is at most 0x9F.
void add_escape(std::string *out, unsigned value)
{
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\x%02X", value & 0xFF);
    *out += escape;
}

// C0 is 0x00–0x1F, then DEL, then the C1 range 0x80–0x9F; these are taken as code points, not as
// the bytes that encode them.
bool is_control(unsigned code)
{
    return code < 0x20 || code == 0x7F || (code >= 0x80 && code <= 0x9F);
}

#ifndef _WIN32

// The length of the UTF-8 character at text[i] and its code point; 0 when the bytes there are
// not one (a stray continuation, a cut sequence, an overlong form, a surrogate, past U+10FFFF).
size_t utf8_character(const std::string &text, size_t i, unsigned *code)
{
    const auto byte = [&](size_t at) { return static_cast<unsigned char>(text[at]); };
    unsigned first = byte(i);
    if (first < 0x80) {
        *code = first;
        return 1;
    }
    // The lead byte sets the length: 0xC0–0xDF gives two bytes, 0xE0–0xEF three, 0xF0 and up four;
    // 0x80–0xBF is a continuation byte and gives 0.
    size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 0;
    // A lead above 0xF4 could only start a value past U+10FFFF; a sequence running past the end of
    // the text is a cut one.
    if (length == 0 || first > 0xF4 || i + length > text.size())
        return 0;
    // The lead keeps 7 − length payload bits: for length 2, 0x7F >> 2 = 0x1F, five bits; for
    // length 4, three bits.
    unsigned value = first & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds its low six bits.
        value = value << 6 | (byte(i + k) & 0x3F);
    }
    // This is the smallest value each length may carry. For example, C0 80 decodes to 0, which is
    // below 0x80, so overlong forms are refused.
    static const unsigned smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < smallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *code = value;
    return length;
}

// True only when the whole text splits into well-formed characters; an empty text is valid.
bool valid_utf8(const std::string &text)
{
    unsigned code;
    for (size_t i = 0, n; i < text.size(); i += n)
        if ((n = utf8_character(text, i, &code)) == 0)
            return false;
    return true;
}

// bytes from encoding into UTF-8. strict: false at the first byte that does not decode;
// otherwise such a byte becomes U+FFFD and the conversion goes on after it.
bool convert(const std::string &encoding, const std::string &bytes, bool strict, std::string *utf8)
{
    iconv_t converter = iconv_open("UTF-8", encoding.c_str());
    // When iconv cannot open a converter from this encoding, *utf8 is left untouched and false is
    // returned.
    if (converter == reinterpret_cast<iconv_t>(-1))
        return false;
    utf8->clear();
    char *in = const_cast<char *>(bytes.data());
    size_t in_left = bytes.size();
    bool whole = true;
    char buffer[512];
    // Output goes through a 512-byte buffer. E2BIG only means the buffer filled, so what was
    // written is appended and iconv is called again from where it stopped.
    while (in_left > 0) {
        char *out = buffer;
        size_t out_left = sizeof buffer;
        size_t done = iconv(converter, &in, &in_left, &out, &out_left);
        utf8->append(buffer, static_cast<size_t>(out - buffer));
        if (done != static_cast<size_t>(-1) || errno == E2BIG)
            continue;
        whole = false;  // EILSEQ, or EINVAL for a character cut at the end
        if (strict)
            break;
        *utf8 += "\xEF\xBF\xBD";
        ++in;
        --in_left;
        // Resets the converter so that no shift state from before the bad byte carries over.
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(converter);
    return whole;
}

#else

// Windows knows encodings by code page: the names the program accepts, or "CPnnn".
unsigned code_page_of(const std::string &name)
{
    // Names are compared in ASCII upper case, so "shift_jis" and "Shift_JIS" are the same name.
    std::string upper;
    for (char c : name)
        upper += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    if (upper == "UTF-8" || upper == "UTF8")
        return CP_UTF8;
    if (upper == "CP932" || upper == "SHIFT_JIS" || upper == "SHIFT-JIS" || upper == "SJIS" || upper == "WINDOWS-31J")
        return 932;
    if (upper == "ISO-8859-1" || upper == "LATIN1" || upper == "LATIN-1")
        return 28591;
    // "CP" followed by 1 to 5 digits, e.g. "cp1252" gives 1252 when the system has that code page.
    // A non-digit, or a number the system does not know, gives 0.
    if (upper.compare(0, 2, "CP") == 0 && upper.size() > 2 && upper.size() < 8) {
        unsigned number = 0;
        for (size_t i = 2; i < upper.size(); ++i) {
            if (upper[i] < '0' || upper[i] > '9')
                return 0;
            number = number * 10 + static_cast<unsigned>(upper[i] - '0');
        }
        return IsValidCodePage(number) ? number : 0;
    }
    return 0;
}

// Calls MultiByteToWideChar twice: the first call measures the UTF-16 length, the second fills it.
// When strict is set, invalid bytes make the call fail, which shows up as n <= 0. Empty input
// returns true at once with an empty result.
bool to_wide(unsigned code_page, const std::string &bytes, bool strict, std::wstring *wide)
{
    wide->clear();
    if (bytes.empty())
        return true;
    DWORD flags = strict ? MB_ERR_INVALID_CHARS : 0;
    int n = MultiByteToWideChar(code_page, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (n <= 0)
        return false;
    wide->resize(static_cast<size_t>(n));
    return MultiByteToWideChar(code_page, flags, bytes.data(), static_cast<int>(bytes.size()), &(*wide)[0], n) == n;
}

#endif

}  // namespace

bool encoding_known(const std::string &name)
{
#ifdef _WIN32
    return code_page_of(name) != 0;
#else
    // Off Windows the only test is whether iconv can open a converter from the name to UTF-8;
    // nothing is converted.
    iconv_t converter = iconv_open("UTF-8", name.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1))
        return false;
    iconv_close(converter);
    return true;
#endif
}

std::string guess_encoding(const std::vector<std::string> &texts)
{
    // Each flag stays true only while every text passes strict decoding. Because &&
    // short-circuits, a candidate that has failed is not tried on later texts. An empty list gives
    // UTF-8, and ISO-8859-1 is the fallback when both candidates fail.
    bool utf8 = true, cp932 = true;
    for (const std::string &text : texts) {
#ifdef _WIN32
        std::wstring wide;
        utf8 = utf8 && to_wide(CP_UTF8, text, true, &wide);
        cp932 = cp932 && to_wide(932, text, true, &wide);
#else
        std::string decoded;
        utf8 = utf8 && valid_utf8(text);
        cp932 = cp932 && convert("CP932", text, true, &decoded);
#endif
    }
    return utf8 ? "UTF-8" : cp932 ? "CP932" : "ISO-8859-1";
}

std::string decode_text(const text_decoder &decoder, const std::string &bytes)
{
    // A forced encoding wins over the guessed one; with neither, ISO-8859-1 is used, where every
    // byte decodes.
    const std::string &encoding = !decoder.forced.empty() ? decoder.forced
                                  : !decoder.guessed.empty() ? decoder.guessed : "ISO-8859-1";
#ifdef _WIN32
    std::wstring wide;
    // An encoding with no code page falls back to 28591, the page the name table gives ISO-8859-1.
    // Decoding is not strict here, and the UTF-16 result is written in code page 932 with "?" for
    // each character that page lacks.
    to_wide(code_page_of(encoding) ? code_page_of(encoding) : 28591, bytes, false, &wide);
    std::string shown;
    if (!wide.empty()) {
        int n = WideCharToMultiByte(932, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, "?", nullptr);
        if (n > 0) {
            shown.resize(static_cast<size_t>(n));
            WideCharToMultiByte(932, 0, wide.data(), static_cast<int>(wide.size()), &shown[0], n, "?", nullptr);
        }
    }
    return printable(shown);
#else
    std::string utf8;
    // Non-strict convert still returns false after any replacement. So the fallback runs only when
    // nothing at all came out of non-empty bytes, which happens when iconv could not open the
    // encoding.
    if (!convert(encoding, bytes, false, &utf8) && utf8.empty() && !bytes.empty())
        convert("ISO-8859-1", bytes, false, &utf8);  // an encoding that went away: never nothing
    return printable(utf8);
#endif
}

std::string printable(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    // Walks the text one character at a time, so a valid multibyte character is copied whole and
    // never split by an escape.
    for (size_t i = 0; i < text.size();) {
#ifdef _WIN32
        // Code page 932: a lead byte and its trail byte, a half-width katakana, or ASCII.
        unsigned char c = static_cast<unsigned char>(text[i]);
        bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
        unsigned char trail = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        // A 932 lead byte is copied together with the next byte only when that byte is a valid
        // trail. A lead without one, including a lead at the end, is escaped alone, and the next
        // byte is looked at afresh.
        if (lead && ((trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFC))) {
            out.append(text, i, 2);
            i += 2;
        } else if ((c < 0x80 && !is_control(c)) || (c >= 0xA1 && c <= 0xDF)) {
            out += static_cast<char>(c);
            ++i;
        } else {
            add_escape(&out, c);
            ++i;
        }
#else
        unsigned code = 0;
        size_t n = utf8_character(text, i, &code);
        // A byte that starts no well-formed character becomes one escape, and scanning resumes at
        // the next byte: "A", 0xFF, "B" gives A\xFFB.
        if (n == 0) {
            add_escape(&out, static_cast<unsigned char>(text[i]));
            ++i;
        } else {
            // A C1 code point such as U+009B, written C2 9B, becomes \x9B: the code point is
            // escaped, not its bytes.
            if (is_control(code))
                add_escape(&out, code);
            else
                out.append(text, i, n);
            i += n;
        }
#endif
    }
    return out;
}

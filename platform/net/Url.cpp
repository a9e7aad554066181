/*
 * Splits a URL once into offsets and lengths over its own stored text, so that the accessors only
 * cut substrings out of it. parse() vets the characters first, then moves one position forward
 * through scheme, authority, path, query and fragment. Parts stay percent-encoded, and decoding
 * comes only after the split, so an escaped delimiter cannot shift a boundary. fileUrl() and
 * appending() build a new text and send it through parse() as well.
 */
#include "platform/net/Url.h"

#include <cctype>
#include <filesystem>

#include "platform/base/Strings.h"

namespace platform::net {

namespace {

bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Characters a URL may hold as they are (escapes checked separately).
bool allowed(char ch) {
    auto c = static_cast<unsigned char>(ch);
    // Read as unsigned, the bytes of non-ASCII text are 0x80 or more and fail here along with DEL.
    // '[', ']', '#' and '%' pass; parse() checks them by position.
    if (c <= 0x20 || c >= 0x7F) return false;
    switch (c) {
        case '"': case '<': case '>': case '\\': case '^': case '`': case '{': case '|': case '}':
            return false;
        default:
            return true;
    }
}

}  // namespace

std::optional<Url> Url::parse(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!allowed(text[i])) return std::nullopt;
        // An escape needs two characters after the '%': in "a%4" the size is 3 and i is 1, so i +
        // 2 reaches the end and the text is refused.
        if (text[i] == '%' && (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])))
            return std::nullopt;
    }
    Url url;
    url._text = std::string(text);
    const std::string& s = url._text;
    std::size_t pos = 0;

    // Scheme: letters, digits, "+-." starting with a letter, before ':' and
    // before any '/', '?' or '#'.
    std::size_t colon = s.find(':');
    std::size_t firstDelim = s.find_first_of("/?#");
    // In "a/b:c" the colon follows a delimiter, so there is no scheme and the whole text is path.
    // "localhost:80" does get a scheme, "localhost", with "80" as its path.
    if (colon != std::string::npos && colon > 0 && (firstDelim == std::string::npos || colon < firstDelim) &&
        isAlpha(s[0])) {
        bool ok = true;
        for (std::size_t i = 1; i < colon; ++i)
            if (!isAlpha(s[i]) && !isDigit(s[i]) && s[i] != '+' && s[i] != '-' && s[i] != '.') ok = false;
        if (ok) {
            url._scheme = {0, colon, true};
            pos = colon + 1;
        }
    }

    if (s.compare(pos, 2, "//") == 0) {
        std::size_t start = pos + 2;
        std::size_t end = s.find_first_of("/?#", start);
        if (end == std::string::npos) end = s.size();
        std::string_view authority(s.data() + start, end - start);
        std::size_t at = authority.rfind('@');
        std::size_t hostStart = at == std::string_view::npos ? 0 : at + 1;
        std::string_view hostPort = authority.substr(hostStart);
        std::size_t portColon = std::string_view::npos;
        // Colons inside brackets belong to the address: for "[::1]:8080" close is 4 and portColon
        // 5, so the host is "[::1]", brackets included.
        if (!hostPort.empty() && hostPort[0] == '[') {
            std::size_t close = hostPort.find(']');
            if (close == std::string_view::npos) return std::nullopt;
            if (close + 1 < hostPort.size()) {
                if (hostPort[close + 1] != ':') return std::nullopt;
                portColon = close + 1;
            }
        } else {
            if (hostPort.find_first_of("[]") != std::string_view::npos) return std::nullopt;
            portColon = hostPort.rfind(':');
        }
        std::size_t hostLen = portColon == std::string_view::npos ? hostPort.size() : portColon;
        url._host = {start + hostStart, hostLen, hostLen > 0};
        if (portColon != std::string_view::npos) {
            std::string_view port = hostPort.substr(portColon + 1);
            // The limit of five digits keeps the later std::stoi calls from overflowing; it also
            // refuses "000080". An empty port, as in "//h:/", is accepted and reads as none.
            if (port.size() > 5) return std::nullopt;
            for (char c : port)
                if (!isDigit(c)) return std::nullopt;
            if (!port.empty()) url._port = {start + hostStart + portColon + 1, port.size(), true};
        }
        pos = end;
    }
    // Brackets belong in the host only.
    if (s.find_first_of("[]", pos) != std::string::npos) return std::nullopt;

    std::size_t pathEnd = s.find_first_of("?#", pos);
    if (pathEnd == std::string::npos) pathEnd = s.size();
    url._path = {pos, pathEnd - pos, true};
    pos = pathEnd;
    if (pos < s.size() && s[pos] == '?') {
        std::size_t qEnd = s.find('#', pos);
        if (qEnd == std::string::npos) qEnd = s.size();
        // Present even when nothing follows the '?', so query() tells "a?" (an empty string) from
        // "a" (none).
        url._query = {pos + 1, qEnd - pos - 1, true};
        pos = qEnd;
    }
    if (pos < s.size() && s[pos] == '#') {
        if (s.find('#', pos + 1) != std::string::npos) return std::nullopt;
        url._fragment = {pos + 1, s.size() - pos - 1, true};
    }
    if (url._port.present) {
        int port = std::stoi(url.part(url._port));
        if (port > 65535) return std::nullopt;
    }
    return url;
}

Url Url::fileUrl(std::string_view path) {
    std::filesystem::path p(path);
    std::error_code ec;
    if (p.is_relative()) {
        auto abs = std::filesystem::absolute(p, ec);
        if (!ec) p = abs;
    }
    // '%', '?' and '#' are not in the keep list, so they are escaped and the name stays whole in
    // the path: "/tmp/a#b" becomes "/tmp/a%23b".
    auto parsed = parse("file://" + percentEncode(p.string(), "/!$&'()*+,;=:@"));
    return parsed ? *parsed : *parse("file:///");
}

std::optional<std::string> Url::scheme() const {
    if (!_scheme.present) return std::nullopt;
    return base::toLower(part(_scheme));
}

std::optional<std::string> Url::host() const {
    if (!_host.present) return std::nullopt;
    return part(_host);
}

std::optional<int> Url::port() const {
    if (!_port.present) return std::nullopt;
    // Cannot throw: parse() marks a port present only with one to five digits.
    return std::stoi(part(_port));
}

std::string Url::path() const { return part(_path); }

std::string Url::fileSystemPath() const { return percentDecode(path()); }

std::optional<std::string> Url::query() const {
    if (!_query.present) return std::nullopt;
    return part(_query);
}

std::optional<std::string> Url::fragment() const {
    if (!_fragment.present) return std::nullopt;
    return part(_fragment);
}

bool Url::isFileUrl() const { return scheme() == "file"; }
bool Url::isWebUrl() const {
    auto s = scheme();
    return s == "http" || s == "https";
}

std::optional<Url> Url::appending(std::string_view relative) const {
    // Where the added text lands depends on how _text ends: "&y=2" after "a?x=1" extends the
    // query. A second '#' makes the result none.
    return parse(_text + std::string(relative));
}

std::string Url::percentEncode(std::string_view text, std::string_view keep) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if (isAlpha(ch) || isDigit(ch) || ch == '-' || ch == '.' || ch == '_' || ch == '~' ||
            (c != 0 && keep.find(ch) != std::string_view::npos)) {
            out += ch;
        } else {
            out += '%';
            // The shift needs the unsigned value: byte 0xC3 gives the indexes 12 and 3, hence
            // "%C3", where a signed char could give a negative index.
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

std::string Url::percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && isHex(text[i + 1]) && isHex(text[i + 2])) {
            out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            // Skips both digits, and decoded output is not scanned again: "%2541" becomes "%41",
            // not "A".
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace platform::net

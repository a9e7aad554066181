#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace platform::net {

// A URL as given: `absoluteString()` is exactly the text it was parsed from.
// The parts are views of that text, still percent-encoded.
class Url {
public:
    // None for text that is no URL reference: characters that a URL cannot
    // hold unescaped (space, control characters, non-ASCII, '"', '<', '>',
    // '\\', '^', '`', '{', '|', '}'), a bad percent escape, a second '#', a
    // port that is not a number. Text without a scheme is a relative URL.
    static std::optional<Url> parse(std::string_view text);
    // A file URL for a path (made absolute against the current folder).
    static Url fileUrl(std::string_view path);

    const std::string& absoluteString() const { return _text; }
    // The text as given (the same as absoluteString: URLs here have no base).
    const std::string& relativeString() const { return _text; }

    // Lower-case scheme ("http"), none for a relative URL.
    std::optional<std::string> scheme() const;
    // The host as written; none when absent or empty.
    std::optional<std::string> host() const;
    std::optional<int> port() const;
    // The path as written ("" when there is none).
    std::string path() const;
    // The path with percent escapes decoded (for file URLs).
    std::string fileSystemPath() const;
    std::optional<std::string> query() const;
    std::optional<std::string> fragment() const;

    bool isFileUrl() const;
    // http or https: what the transport loads.
    bool isWebUrl() const;

    // Joins the way callers here need it: the absolute text followed by the
    // relative text, parsed anew (no "/" is inserted or removed).
    std::optional<Url> appending(std::string_view relative) const;

    bool operator==(const Url& other) const { return _text == other._text; }

    // Every byte other than a letter, digit, "-", ".", "_", "~" or one of
    // `keep` as "%XX" (upper-case hex).
    static std::string percentEncode(std::string_view text, std::string_view keep = {});
    // "%XX" escapes decoded; a malformed escape is kept as it is.
    static std::string percentDecode(std::string_view text);

private:
    Url() = default;

    struct Span {
        std::size_t pos = 0, len = 0;
        bool present = false;
    };
    std::string part(const Span& s) const { return s.present ? _text.substr(s.pos, s.len) : std::string(); }

    std::string _text;
    Span _scheme, _host, _port, _path, _query, _fragment;
};

}  // namespace platform::net

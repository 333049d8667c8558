// URLs as UTF-8 texts: splitting, combining and escaping, through libcurl's URL
// interface. The device's URL calls (wininet.h) are built on these.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::net::url {

// The parts of an absolute URL, each as it stands in the text (not decoded).
// Each part's offset is where it begins in the text, or npos when the URL has
// no such part.
struct Parts {
    struct Part {
        std::string text;
        size_t offset = std::string::npos;
        bool present() const { return offset != std::string::npos; }
    };
    Part scheme, user, password, host, port, path, query, fragment;
    int portNumber = 0; // the given port, else the scheme's default (0 when it has none)
};

// Splits an absolute URL (one with a scheme and, for the schemes that have one,
// a host); nullopt when the text is none.
std::optional<Parts> Split(std::string_view text);

// The default port of a scheme, 0 when it has none.
int DefaultPort(std::string_view scheme);
// http or https, in any case.
bool IsWebScheme(std::string_view scheme);
// ASCII texts compared without regard to case, as schemes, hosts and header
// names are.
bool EqualsNoCase(std::string_view a, std::string_view b);

// Escapes as %XX what a URL cannot carry as it is: blanks, controls and bytes
// beyond ASCII, all of them or only blanks; '%' too when asked.
std::string Escape(std::string_view text, bool spacesOnly = false, bool percentToo = false);
// Replaces every %XX by its byte; a '%' that starts no escape stays.
std::string Unescape(std::string_view text);

// A reference resolved against a base URL as a browser does: the reference is
// trimmed and escaped first; an empty one, or one of only a fragment, keeps the
// base's path and query. nullopt when the base is no URL or the result is none.
std::optional<std::string> Combine(std::string_view base, std::string_view reference);

// The URL in its usual form: scheme in lower case, "." and ".." segments
// resolved unless keepDots. nullopt when the text is no URL.
std::optional<std::string> Normalize(std::string_view text, bool keepDots);

} // namespace platform::net::url

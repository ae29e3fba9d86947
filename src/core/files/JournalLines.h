#pragma once
// The journals' file names and the reader of their lines. The registration lists read the journals
// too, so these sit below the exam and results folders that use them.

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace kavro {

inline constexpr char SubjectJournalName[] = "JTema.fqj";
inline constexpr char ResultJournalName[] = "Journal.fqj";
inline constexpr char ExamineeListName[] = "JSpisok.fqj";
inline constexpr char ReportDirectoryName[] = "report";

/// Calls `onLine(std::string_view)` for each line of a journal's text: CR LF, a lone CR, a lone LF and a
/// NUL each end a line; a line end at the very end adds no empty line. (A NUL ends only its line, so a
/// block of zeros left by a crash never hides the records after it.)
template <typename OnLine> void ForEachJournalLine(std::string_view text, OnLine&& onLine) {
    if (text.empty())
        return; // its data may be null, which memchr must never see
    const char* p = text.data();
    const char* const end = p + text.size();
    const bool hasNul = std::memchr(p, '\0', text.size()) != nullptr;
    while (p < end) {
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        const char* const stop = nl ? nl : end;
        for (const char* q = p;;) {
            const char* cut = static_cast<const char*>(std::memchr(q, '\r', static_cast<size_t>(stop - q)));
            if (hasNul) {
                const char* zero = static_cast<const char*>(std::memchr(q, '\0', static_cast<size_t>(stop - q)));
                if (zero && (!cut || zero < cut))
                    cut = zero;
            }
            if (!cut) {
                onLine(std::string_view(q, static_cast<size_t>(stop - q)));
                break;
            }
            onLine(std::string_view(q, static_cast<size_t>(cut - q)));
            q = cut + 1;
            if (q == stop) // CR LF is one line end, and so is a CR at the very end
                break;
        }
        if (!nl)
            break;
        p = nl + 1;
    }
}

/// A journal's number field: decimal digits, with a leading '+' allowed; false for anything else.
inline bool ParseJournalNumber(std::string_view text, int32_t& value) {
    if (text.empty())
        return false;
    const char* first = text.data();
    const char* last = first + text.size();
    if (*first == '+')
        ++first;
    const auto [ptr, error] = std::from_chars(first, last, value);
    return error == std::errc() && ptr == last && first != last;
}

} // namespace kavro

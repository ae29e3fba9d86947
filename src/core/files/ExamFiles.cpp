/*
 * Turns a uniform exam's file bytes into a loaded container and back: loading unscrambles before
 * it parses, and building packs the entries before it scrambles them.
 */
#include "files/ExamFiles.h"

#include "files/Codec.h"
#include "files/Keys.h"
#include "files/StreamContainer.h"
#include "texts/Cp1251.h"

namespace kavro {

void LoadUniformExam(std::string_view fileBytes, std::string_view key, StreamContainer& container) {
    MemoryStream stored;
    UnscrambleStream(MemoryStream(std::string(fileBytes)), stored, key, "");
    container.LoadContainer(stored);
}

bool HasExamText(const StreamContainer& container) {
    for (const std::string& name : container.Names())
        if (EqualsNoCase(name, ExamTextEntry))
            return true;
    return false;
}

std::string UniformExamText(const StreamContainer& container) {
    MemoryStream text;
    container.GetStream(ExamTextEntry, text);
    return std::move(text.Data());
}

std::string BuildUniformExam(std::string text, const std::vector<std::pair<std::string, std::string>>& pictures,
                             bool compressed, Random& random) {
    std::vector<std::pair<std::string, std::string>> entries;
    entries.reserve(pictures.size() + 1);
    // The exam text is entry one; three pictures therefore give four entries, as reserved.
    entries.emplace_back(std::string(ExamTextEntry), std::move(text));
    entries.insert(entries.end(), pictures.begin(), pictures.end());
    MemoryStream scrambled;
    // Building takes its key from ExamFileKey(), while LoadUniformExam is handed one, so reading
    // this result back needs that same key.
    ScrambleStream(MemoryStream(SaveContainer(entries, compressed)), scrambled, ExamFileKey(), random);
    return std::move(scrambled.Data());
}

} // namespace kavro

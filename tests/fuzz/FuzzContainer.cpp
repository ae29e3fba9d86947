// Scrambled uniform exam file -> container -> streams: every input must load or raise KavroError, and no
// payload past the limit is ever held.

#include "FuzzCheck.h"
#include "files/Codec.h"
#include "files/Keys.h"
#include "files/StreamContainer.h"
#include "util/KavroError.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string key = kavro::ExamFileKey();
    const kavro::MemoryStream file(std::string(reinterpret_cast<const char*>(data), size));
    kavro::MemoryStream stored;
    kavro::UnscrambleStream(file, stored, key, "");
    kavro::StreamContainer list;
    // Far below the program's limit, so that the seed that inflates past it costs little per run.
    list.PayloadLimit = size_t(16) << 20;
    try {
        list.LoadContainer(stored);
    } catch (const kavro::KavroError&) {
        return 0;
    }
    size_t held = 0;
    for (const std::string& name : list.Names()) {
        kavro::MemoryStream entry;
        list.GetStream(name, entry);
        held += entry.Size();
    }
    kavro::fuzz::Check(held <= list.PayloadLimit);
    kavro::MemoryStream out;
    for (const char* name : {"unifileexam", "UNIFILEEXAM", "pic.bmp", "a"}) {
        list.GetStream(name, out);
        out.Seek(out.Size());
    }
    for (const std::string& name : list.Names())
        list.GetStream(name, out);
    return 0;
}

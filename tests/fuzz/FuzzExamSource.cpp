// Author's sources from arbitrary bytes: conversion to Windows-1251, picture discovery and the file
// names unpack would write; checks the properties packing and unpacking rely on.
#include "files/ExamSource.h"

#include "texts/Trim.h"
#include "util/KavroError.h"

#include <cstdlib>
#include <string>
#include <string_view>

using namespace kavro;

namespace {

void Check(bool condition) {
    if (!condition)
        std::abort();
}

// Every CR is followed by LF and every LF preceded by CR.
bool OnlyCrLf(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))
            return false;
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const std::string fileName = EntryFileName(bytes);
    Check(fileName.find_first_of("/\\:") == std::string::npos && fileName != "." && fileName != "..");

    std::string text;
    try {
        text = SourceToCp1251(bytes);
    } catch (const KavroError& e) {
        Check(std::string_view(e.what()).starts_with("line "));
        return 0;
    }
    Check(OnlyCrLf(text));
    // Converting back for reading and packing again changes nothing.
    const std::string utf8 = Cp1251ToUtf8(text);
    Check(IsValidUtf8(utf8));
    Check(SourceToCp1251(utf8) == text);

    try {
        for (const std::string& name : ExamPictureNames(TextLines(text)))
            Check(TrimBlanks(name).size() > 4);
    } catch (const KavroError&) {
    }
    return 0;
}

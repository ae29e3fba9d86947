// Register files from arbitrary bytes: reading never fails, and an examinee added to any register
// that reads as one is known by his password afterwards unless his name came first.
#include "files/Codec.h"
#include "files/Keys.h"
#include "passwords/PasswordRegister.h"

#include "FuzzCheck.h"

#include <cstdlib>
#include <string>
#include <string_view>

using namespace kavro;

using fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    static const std::string key = RegisterFileKey();
    const std::string text = size < 2 ? std::string() : UnscrambleBytes(bytes, key, {});
    TextLines lines(text);

    // Names and passwords taken from the register's own lines decide as that line says.
    for (int i = 0; i < lines.Count() && i < 32; ++i) {
        const std::string line(lines[i]);
        const size_t at = line.find('@');
        if (at == std::string::npos)
            continue;
        const std::string name = line.substr(0, at);
        const std::string rest = line.substr(at + 1);
        const std::string password = rest.substr(0, rest.find('@'));
        if (!FitsRegister(name) || !FitsRegister(password))
            continue;
        const PasswordCase found = DecidePasswordCase(lines, name, password);
        Check(found == PasswordCase::KnownName || found == PasswordCase::WrongPassword);
    }

    if (!LooksLikeRegister(text))
        return 0;
    const Examinee examinee{"G@1\r\n", "Name" + std::to_string(size), "pw" + std::to_string(size % 7)};
    const PasswordCase before = DecidePasswordCase(lines, examinee.Name, "\x01");
    const bool nameKnown = before == PasswordCase::KnownName || before == PasswordCase::WrongPassword;
    lines.Append(RegisterEntry(examinee, QDate(2024, 9, 1)));
    const TextLines reread(TextLines(lines.Text()).Text());
    if (!nameKnown)
        Check(DecidePasswordCase(reread, examinee.Name, examinee.Password) == PasswordCase::KnownName);
    Check(LooksLikeRegister(reread.Text()));
    return 0;
}

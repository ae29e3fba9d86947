// roster: the examinee list JSpisok.fqj from a class list exported by a spreadsheet.

#include "Commands.h"
#include "PackTool.h"

#include "exam/ClassList.h"

#include <cstdio>

namespace kavro::pack {

int RunRoster(const QStringList& args) {
    const Arguments a = ParseArguments(args, {}, 2);
    const QString csv = a.Positional[0];
    std::vector<Examinee> examinees;
    try {
        examinees = ReadClassList(ReadInput(csv));
    } catch (const ClassListError& e) {
        // The form of the check, so that an editor leads to the row.
        const std::string message = e.Describe(RussianMessages());
        throw Failure(Display(csv) + ":" + std::to_string(e.Line) + ": error: " +
                      message.substr(message.find(": ") + 2));
    }
    WriteOutput(a.Positional[1], ExamineeListText(examinees), {csv});
    std::fprintf(stderr, "kavro-pack: %zu examinees written to %s\n", examinees.size(),
                 Display(a.Positional[1]).c_str());
    return 0;
}

} // namespace kavro::pack

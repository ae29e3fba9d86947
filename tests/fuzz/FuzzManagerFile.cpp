// Manager files from arbitrary bytes: unscrambling, splitting and collecting the subject groups never
// fail, every listed subject belongs to the chosen subject group, and whatever is clicked, at most the
// chosen subject is marked.
#include "exam/SubjectManager.h"
#include "files/Codec.h"
#include "files/Keys.h"
#include "files/ManagerFile.h"
#include "texts/Cp1251.h"

#include "FuzzCheck.h"

#include <string>
#include <string_view>

using namespace kavro;

using fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    static const std::string key = ManagerFileKey();
    ManagerFile file(ParseManagerText(UnscrambleBytes(bytes, key, {})));
    // Names are compared pairwise without regard to case, so two groups differing only in case
    // count as a duplicate. This has to run before the file is moved into the manager below.
    for (size_t i = 0; i < file.SubjectGroups().size(); ++i) {
        Check(!file.SubjectGroups()[i].empty());
        for (size_t j = 0; j < i; ++j)
            Check(!EqualsNoCase(file.SubjectGroups()[i], file.SubjectGroups()[j]));
    }

    SubjectManager manager;
    // Answering no for every path keeps the outcome independent of the disk.
    manager.Exists = [](const QString&) { return false; };
    manager.Load(std::move(file), QStringLiteral("/fuzz/subjects.fqm"));
    // The last bytes drive the clicks.
    for (size_t i = 0; i < size && i < 16; ++i) {
        const unsigned char c = data[size - 1 - i];
        // The remainder by count + 1 lets the item be one past the last row. With 3 rows, byte 7
        // gives item 3, and 7 % 3 = 1 toggles it with the mark off, as bit 8 is clear. With no
        // rows the raw byte is used, which also avoids a zero divisor.
        const int item = manager.ShownCount() == 0 ? c : c % (manager.ShownCount() + 1);
        switch (c % 3) {
        case 0:
            manager.ItemSelected(item);
            break;
        case 1:
            manager.MarkToggled(item, (c & 8) != 0);
            break;
        default:
            manager.ChooseSubjectGroup(c % 5);
            break;
        }
        int marked = 0;
        for (int k = 0; k < manager.ShownCount(); ++k) {
            marked += manager.Checked(k);
            // A negative subject group cannot index the list, so the rows are compared only when
            // one is chosen.
            if (manager.SubjectGroup() >= 0)
                Check(manager.Shown(k).SubjectGroup == manager.SubjectGroups()[manager.SubjectGroup()]);
        }
        Check(marked <= 1);
        // Together with the limit of one mark, this makes the selected entry the sole marked row,
        // and no selection means no marks.
        Check(manager.SelectedEntry() < 0 ? marked == 0 : manager.Checked(manager.SelectedEntry()));
    }
    ProgramValues program;
    NoShares noShares;
    const std::optional<QString> start = manager.Start(program, noShares);
    // A start value must come back exactly when an entry is selected.
    Check(start.has_value() == (manager.SelectedEntry() >= 0));
    return 0;
}

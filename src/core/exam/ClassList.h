#pragma once
// The examinee list JSpisok.fqj made from a class list as a spreadsheet exports it: a CSV file whose
// first row names its columns "group" and "name".

#include "util/KavroError.h"

#include <string>
#include <string_view>
#include <vector>

namespace kavro {

/// Why a class list cannot become the examinee list; Line counts the lines of the CSV file from 1.
class ClassListError : public KavroError {
public:
    enum class Kind {
        Encoding,    ///< the file is in no encoding read (Detail says why, in English; DetailRussian too)
        NoHeader,    ///< the first row does not name the columns group and name
        Unwritable,  ///< a character Windows-1251 cannot hold (Detail names it)
        EmptyField,  ///< a row without a group or without a name (Detail: which)
        AtSign,      ///< "@" in a group or name: it separates the two in the list
        OpenQuote,   ///< a quoted field that never ends
        NoExaminees, ///< no row after the header
    };
    ClassListError(Kind kind, int line, std::string detail = {}, std::string detailRussian = {});

    Kind What;
    int Line;
    std::string Detail; ///< UTF-8
    std::string DetailRussian;

    /// The message in English or Russian, UTF-8, beginning with "line N: ".
    std::string Describe(bool russian) const;
};

struct ClassListRow {
    std::string Group; ///< Windows-1251
    std::string Name;  ///< Windows-1251
    int Line = 0;      ///< of the CSV file
};

/// The rows of a class list in file order. The file may be UTF-8 (with or without a byte-order mark),
/// UTF-16 with one, or Windows-1251, with CR LF or LF; fields are separated by commas (or semicolons,
/// as spreadsheets in Russian write them, when the header uses them) and may be quoted. Rows with every
/// field empty are skipped; blanks around a field are dropped. Raises ClassListError for the first
/// fault.
std::vector<ClassListRow> ReadClassList(std::string_view csv);

/// The examinee list as the program reads it: "group@name" lines in Windows-1251 with CR LF.
std::string ExamineeListText(const std::vector<ClassListRow>& examinees);

} // namespace kavro

#pragma once
// Every word the main window shows: one Windows-1251 text per language key, with a built-in
// Russian default, read from the language file or from the exam's own text at every exam load.

#include <cstdint>
#include <string>
#include <vector>

namespace kavro {

/// Captions that go straight into controls of the registration page. They are applied only when
/// a language source was found; otherwise the controls keep the captions of the window's design.
struct ControlCaptions {
    std::string U_LABGRUPPMEKV;  ///< Label3, the group label
    std::string U_LABFIOMEKV;    ///< Label4, the name label
    std::string U_LABPASSWORDKV; ///< Label6, the password label
    std::string U_LABOPISANIEKV; ///< StaticText1, the instruction text
    std::string U_GRPGRUPPFIO;   ///< the frame around the registration fields
};

struct InterfaceTexts {
    // Question pages and buttons
    std::string U_LMASKRESULT; ///< "Вопрос %d из %d"
    std::string U_LABDATEKV;   ///< date-time pattern of the registration page's date line
    std::string U_BUTNEXT;
    std::string U_BUTEXIT;
    std::string U_TANSV0;   ///< "%d" seconds spent
    std::string U_TANSV1;   ///< "%d" seconds left
    std::string RSNOTKNOWW; ///< don't-know caption, from M_NOTKNOWW (trimmed) or RSNOTKNOWW
    std::string U_REPORTBUTTON1;
    std::string U_REPORTSAVE;
    std::string U_PLZWAIT;

    // Message boxes
    std::string U_ERROR;
    std::string U_WARNING;
    std::string U_LABNOTGRUPPKV;
    std::string NoExamineeText;
    std::string U_NOPASSW;
    std::string U_NOTPASSWORD;
    std::string U_YESPASSW;
    std::string U_DLDPASSW;
    std::string U_DLDPASSWEDIT;
    std::string U_DLGEXITPROGRAMM;
    std::string U_ERRORNONETDB;
    std::string U_JOURNALBUSY;          ///< the result journal stayed held: the registration lists are empty
    std::string U_LISTBUSY;             ///< the examinee list stayed held or missing
    std::string U_NOJOURNALS;           ///< the exam keeps journals, but this workstation cannot write them
    std::string U_NOPASSWORDCHECK;      ///< the exam asks for passwords, but this workstation cannot check them
    std::string U_PWLBUSY;              ///< the password register (%s, its path) is held or cannot be read
    std::string U_PWLNOTREGISTER;       ///< the password register (%s, its path) does not read as a register
    std::string U_NAMECHARS;            ///< the name holds "@" or a line break
    std::string U_PASSWCHARS;           ///< the password holds "@" or a line break
    std::string U_RESULTKEPT;           ///< the result line could not be written: it is kept on this workstation
    std::string U_RESULTFORSHARE;       ///< results go to this workstation's journals until the share answers
    std::string U_RESULTKEPTFORACCOUNT; ///< as U_RESULTKEPT, in a folder only this account's next start reads
    std::string U_REPORTNOTSAVED;       ///< the report file could not be written: the line names none
    std::string U_RECORDSASIDE;         ///< in-progress records (%s, their names) could not be read, moved aside

    // Result summary and detailed report
    std::string U_RESST; ///< "%d" percent
    std::string M_RAPORTALLQU;
    std::string U_REPORTALL;
    std::string U_REPORTQ5;
    std::string U_REPORTQ2;
    std::string M_RAPORTOCN;
    std::string U_ALLTIMEEXAM;
    std::string U_ALLTIMEQ;
    std::string U_TIMEQ1;
    std::string M_RAPORTEXAM;
    std::string M_SETEXDATETIME;
    std::string M_RAPORTAUTHOR;
    std::string RSEXAMINED;
    std::string RSGRUPP;
    std::string M_RAPORTLIMITTIME;
    std::string M_RAPORTYES;
    std::string M_RAPORTNO;
    std::string M_SETEXRAPORT;
    std::string M_SETEX1RES; ///< name of the report kind, read under M_SETEX1RES<ReportKind>
    std::string U_LABELQUESTION;
    std::string M_RAPORTOPISQUE;
    std::string U_REPQ;
    std::string U_REP0;
    std::string U_REP1;
    std::string U_REPORTQVEST;
    std::string U_REPORTYES;
    std::string U_REPORTNOT;
    std::string U_REPORTTIMEOUT;    ///< a question whose time ran out before any answer was chosen
    std::string U_KEYSNEXT;         ///< the keys of the title, instructions and result pages
    std::string U_KEYSREGISTRATION; ///< the keys of the registration page
    std::string U_KEYSQUESTION;     ///< the keys of a question page
};

/// Every field at its built-in Russian default (Windows-1251); M_SETEX1RES holds the name of report kind 0.
InterfaceTexts DefaultInterfaceTexts();

/// The built-in Russian captions of the registration page controls (Windows-1251).
ControlCaptions DefaultControlCaptions();

/// One text key of a language section with its built-in default (Windows-1251) and where it goes.
struct LanguageKey {
    enum class KeyUse {
        Text,           ///< stored in `Text`
        Caption,        ///< put into the control caption `Caption`
        DontKnow,       ///< M_NOTKNOWW or RSNOTKNOWW, together giving InterfaceTexts::RSNOTKNOWW
        ReportKindName, ///< M_SETEX1RES0: the name of report kind 0 (other kinds use their own number)
        Unused,         ///< carried by language files, shown nowhere
    };
    const char* Key;
    std::string DefaultText;
    KeyUse Use;
    std::string InterfaceTexts::*Text = nullptr;
    std::string ControlCaptions::*Caption = nullptr;
};

/// Every text key a language section may carry, in the order of a language file. U_CHARSET, a number,
/// is not among them.
const std::vector<LanguageKey>& LanguageKeys();

} // namespace kavro

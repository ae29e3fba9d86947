#pragma once
// The four scrambling keys, one per file role. Each is a setting: a built-in default that the
// environment can override, so a site whose files come from another authoring tool can match its keys.

#include <string>

namespace kavro {

/// Key of exam files; KAVRO_EXAM_KEY overrides the built-in one.
std::string ExamFileKey();
/// Key of subject-manager files; KAVRO_MANAGER_KEY overrides it.
std::string ManagerFileKey();
/// Key of the password register; KAVRO_REGISTER_KEY overrides it.
std::string RegisterFileKey();
/// Key of report files; KAVRO_REPORT_KEY overrides it.
std::string ReportFileKey();

} // namespace kavro

#include "files/Keys.h"

#include "files/Codec.h"
#include "texts/Cp1251.h"

#include <QByteArray>
#include <QString>

namespace kavro {
namespace {

// A value from the environment is text typed by a person: take its characters as Windows-1251 bytes.
// One that is empty, too long or not representable falls back to the default.
std::string KeySetting(const char* variable, const char* builtIn) {
    if (qEnvironmentVariableIsSet(variable)) {
        bool ok = false;
        std::string value = ToCp1251(qEnvironmentVariable(variable), &ok);
        if (ok && !value.empty() && value.size() <= MaxCodecText)
            return value;
    }
    return builtIn;
}

} // namespace

std::string ExamFileKey() {
    return KeySetting("KAVRO_EXAM_KEY", "78V<hYG#L.4cLXh%ZO?~%hCL");
}

std::string ManagerFileKey() {
    return KeySetting("KAVRO_MANAGER_KEY", "L>8SAdQ7Zgc_CFoR6I>JWu>eOs#jsrV/ps!KzGCT");
}

std::string RegisterFileKey() {
    return KeySetting("KAVRO_REGISTER_KEY", "dTOngW=:-QB*a!tOMPRbg/nL!tRzYaoMOWX#uTe*?");
}

std::string ReportFileKey() {
    return KeySetting("KAVRO_REPORT_KEY", "-m>>zxPcL9D-S?0421f-mQav0XQEm_Ni1J>:v#aBHF~b6J");
}

} // namespace kavro

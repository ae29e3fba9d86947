/*
 * Holds the one shared ProgramValues, built on the first call.
 */
#include "util/ProgramValues.h"

namespace kavro {

ProgramValues& Program() {
    static ProgramValues values;
    return values;
}

} // namespace kavro

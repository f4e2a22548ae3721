/*
 * Gives each OS kind its fixed lower-case name; a value outside the enumerators yields "other".
 */
#include "engine/services.hpp"

namespace brisamo {

std::string_view os_kind_name(OsKind kind) {
    switch (kind) {
        case OsKind::android:
            return "android";
        case OsKind::ios:
            return "ios";
        case OsKind::other:
            return "other";
    }
    return "other";
}

}  // namespace brisamo

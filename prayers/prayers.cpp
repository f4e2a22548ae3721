#include "prayers/prayers.hpp"

namespace brisamo::prayers {

void add_kinds(std::vector<Kind>& /*kinds*/) {}

}  // namespace brisamo::prayers

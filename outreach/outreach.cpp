#include "outreach/outreach.hpp"

namespace brisamo::outreach {

void add_kinds(std::vector<Kind>& /*kinds*/) {}

}  // namespace brisamo::outreach

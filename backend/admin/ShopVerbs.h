#pragma once
// The shop's side as command-line verbs over its data:
//   orders                                    list every order
//   order <id> status waiting|on-process|on-delivery|completed   (or 0 to 3)
//   order <id> resi <number>                  enter the waybill number
//   cart <user id or e-mail>                  print a customer's cart (lines,
//                                             sizes, pieces, amounts at today's prices)
//   catalogue import <file.json>              write the file's items (an object keyed by
//                                             item id, or a list of items); others stay
//   catalogue export                          print the catalogue node
//   item <id> stock <size> <n>                set the stock of one size
// Returns the process exit code; messages go to out and err.

#include <iosfwd>
#include <string>
#include <vector>

#include "backend/admin/ShopData.h"

namespace backend::admin {

// True when args[0] names one of the verbs above.
bool IsShopVerb(const std::string& verb);
int RunShopVerb(ShopData& data, const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The order states as the verbs name them, in the order of their numbers.
inline const char* const kOrderStates[] = {"waiting", "on-process", "on-delivery", "completed"};

} // namespace backend::admin

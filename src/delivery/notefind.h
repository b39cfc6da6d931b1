#pragma once
// The records search reads shd_find, the compact copy of each note's searched columns (see the
// schema). note_match(t, smart, customer, plate, status, signer, issuer, salesman, payment)
// tells whether a note's folded text satisfies the search: `smart` against any of the twelve
// searched columns, each other pattern against its own column, an absent pattern not at all.
// Patterns are like patterns as DataStore::likePattern writes them; a column compares as like
// would compare it: letters A-Z match either case, an absent column matches nothing.

#include <QString>

namespace zentavo::notefind {

// The fields of shd_find.t, in order; the first twelve take the free text.
enum Field {
    Date, Number, Customer, Status, Signer, Plate, Address, Phone, Issuer, Salesman, Clerk,
    Remark, Payment, FieldCount
};
constexpr int kFreeTextFields = 12;

// Adds note_match to every connection, open or opened later; the search calls it before it
// builds a statement that uses the function.
void install();

// False for a typed text that the folded copy cannot answer for (it holds one of the
// separator characters); such a search reads shd itself.
bool usable(const QString &text);

} // namespace zentavo::notefind

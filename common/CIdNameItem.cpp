#include "CIdNameItem.h"

// Out of line so the class has one home for its virtual table.
CIdNameItem::~CIdNameItem() = default;

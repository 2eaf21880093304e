/*
 * Fixes, at compile time, the identity of the build's slot from KEL_SLOT: number, zero-based
 * index, frame size and name strings.
 */
#include "Slot.h"

#ifndef KEL_SLOT
#error "KEL_SLOT must name the slot (1 to 5) of this build"
#endif

// Two steps, so KEL_SLOT expands first: with KEL_SLOT 3, KEL_TEXT(KEL_SLOT) gives "3", not
// "KEL_SLOT".
#define KEL_TEXT_(x) #x
#define KEL_TEXT(x) KEL_TEXT_(x)

static_assert(KEL_SLOT >= 1 && KEL_SLOT <= 5, "slots run from 1 to 5");

const Slot &ThisSlot()
{
	static constexpr Slot slot = {
		KEL_SLOT,
		KEL_SLOT - 1,
		KEL_SLOT <= 3 ? 1280 : 1920,
		KEL_SLOT <= 3 ? 720 : 1080,
		"Zemi Camera " KEL_TEXT(KEL_SLOT) " (Parvolo)",
		"ZemiKEL" KEL_TEXT(KEL_SLOT),
		"KEL0" KEL_TEXT(KEL_SLOT),
	};
	return slot;
}

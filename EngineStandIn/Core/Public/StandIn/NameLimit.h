// Reading names from a file: a name the file holds that is longer than the engine's name limit must refuse the
// file, never abort the editor. While an FScopedOverlongNames lives on a thread, an FName made on that thread from
// a text of NAME_SIZE characters or more becomes None instead of aborting, and the scope remembers the first such
// length; the reader then refuses what it read. Outside any scope the limit aborts as the engine's does.
#pragma once

#include "HAL/Platform.h"

namespace UE::StandIn
{
	class CORE_API FScopedOverlongNames
	{
	public:
		FScopedOverlongNames();
		~FScopedOverlongNames();
		FScopedOverlongNames(const FScopedOverlongNames&) = delete;
		FScopedOverlongNames& operator=(const FScopedOverlongNames&) = delete;

		/** Whether a name over the limit was made in this scope. */
		bool Any() const { return FirstLength > 0; }
		/** The length of the first such name (0 when none). */
		int32 GetFirstLength() const { return FirstLength; }

		/** Called by FName for a text over the limit; false when no scope is open on this thread (the name aborts). */
		static bool Absorb(int32 Length);

	private:
		FScopedOverlongNames* Outer = nullptr;
		int32 FirstLength = 0;
	};
}

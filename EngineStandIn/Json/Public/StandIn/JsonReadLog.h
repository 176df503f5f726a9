// Test seam: which fields of which objects code reads, and as what. While a log is in scope on a thread, every
// field read of an FJsonObject on that thread (HasField, TryGet*Field, Get*Field, ...) is recorded. Tests use it
// to hold code that reads tool arguments against the schema that describes them.
#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonValue.h"

class FJsonObject;

namespace UE::StandIn
{
	/** One field read: the object, the field's name as asked for, and the kind asked for (EJson::None: any). */
	struct FJsonFieldRead
	{
		const FJsonObject* Object = nullptr;
		FString Field;
		EJson Kind = EJson::None;
	};

	/** Records the field reads of the calling thread while it lives; logs nest (the innermost records). */
	class JSON_API FScopedJsonReadLog
	{
	public:
		FScopedJsonReadLog();
		~FScopedJsonReadLog();
		FScopedJsonReadLog(const FScopedJsonReadLog&) = delete;
		FScopedJsonReadLog& operator=(const FScopedJsonReadLog&) = delete;

		const TArray<FJsonFieldRead>& GetReads() const { return Reads; }

	private:
		friend JSON_API void RecordJsonFieldRead(const FJsonObject* Object, const FString& Field, EJson Kind);
		TArray<FJsonFieldRead> Reads;
		FScopedJsonReadLog* Outer = nullptr;
	};

	/** Called by FJsonObject's readers; does nothing without a log in scope. */
	JSON_API void RecordJsonFieldRead(const FJsonObject* Object, const FString& Field, EJson Kind);
}

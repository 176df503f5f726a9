// The JSON layout of every tool answer: the engine's pretty layout, except that a number that is not finite (an
// infinity or NaN held by an asset from before values were checked) is written as null, since JSON has no token
// for it, and the first one of a run is logged. Whatever the engine's own writer would make of such a number, the
// answer stays JSON.
#pragma once

#include "CoreMinimal.h"
#include "Policies/PrettyJsonPrintPolicy.h"
#include "Serialization/JsonWriter.h"

#include <atomic>
#include <cmath>

struct FOrvaneAIAnswerPrintPolicy : public TPrettyJsonPrintPolicy<TCHAR>
{
	template <typename StreamType>
	static void WriteFloat(StreamType&& Stream, float Value) { WriteDouble(Stream, static_cast<double>(Value)); }

	template <typename StreamType>
	static void WriteDouble(StreamType&& Stream, double Value)
	{
		if (std::isfinite(Value))
		{
			TPrettyJsonPrintPolicy<TCHAR>::WriteDouble(Stream, Value);
			return;
		}
		LogNonFiniteOnce(Value);
		TPrettyJsonPrintPolicy<TCHAR>::WriteString(Stream, TEXT("null"));
	}

	static void LogNonFiniteOnce(double Value);
};

using FOrvaneAIAnswerWriter = TJsonWriter<TCHAR, FOrvaneAIAnswerPrintPolicy>;
using FOrvaneAIAnswerWriterFactory = TJsonWriterFactory<TCHAR, FOrvaneAIAnswerPrintPolicy>;

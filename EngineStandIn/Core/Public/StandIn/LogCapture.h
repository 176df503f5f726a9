// Test seam: records every log line (category, verbosity, text) while it is alive.
#pragma once

#include "CoreMinimal.h"
#include <mutex>

namespace UE::StandIn
{
	struct FCapturedLogLine
	{
		FName Category;
		ELogVerbosity::Type Verbosity;
		FString Text;
	};

	class FLogCapture : public FOutputDevice
	{
	public:
		FLogCapture() { GLog->AddOutputDevice(this); }
		~FLogCapture() override { GLog->RemoveOutputDevice(this); }

		void Serialize(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName& Category) override
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			Lines.Add(FCapturedLogLine{ Category, (ELogVerbosity::Type)(Verbosity & ELogVerbosity::VerbosityMask), FString(Text) });
		}
		bool CanBeUsedOnAnyThread() const override { return true; }

		TArray<FCapturedLogLine> GetLines() const { std::lock_guard<std::mutex> Lock(Mutex); return Lines; }
		bool Contains(const TCHAR* Category, ELogVerbosity::Type Verbosity, const FString& Text) const
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			return Lines.ContainsByPredicate([&](const FCapturedLogLine& L) { return L.Category == FName(Category) && L.Verbosity == Verbosity && L.Text.Equals(Text); });
		}
		bool ContainsText(const FString& Fragment) const
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			return Lines.ContainsByPredicate([&](const FCapturedLogLine& L) { return L.Text.Contains(Fragment, ESearchCase::CaseSensitive); });
		}
		int32 CountIn(const TCHAR* Category, ELogVerbosity::Type Verbosity) const
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			int32 Count = 0;
			for (const FCapturedLogLine& L : Lines) { Count += (L.Category == FName(Category) && L.Verbosity == Verbosity) ? 1 : 0; }
			return Count;
		}
		void Clear() { std::lock_guard<std::mutex> Lock(Mutex); Lines.Reset(); }

	private:
		mutable std::mutex Mutex;
		TArray<FCapturedLogLine> Lines;
	};
}

#include "Misc/FeedbackContext.h"
#include "Misc/OutputDeviceRedirector.h"

void FFeedbackContext::Serialize(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName& Category)
{
	const ELogVerbosity::Type Level = (ELogVerbosity::Type)(Verbosity & ELogVerbosity::VerbosityMask);
	if (Level == ELogVerbosity::Warning) { ++NumWarnings; }
	else if (Level == ELogVerbosity::Error || Level == ELogVerbosity::Fatal) { ++NumErrors; }
	GLog->Serialize(Text, Verbosity, Category.IsNone() ? FName(TEXT("LogWarn")) : Category);
}

namespace
{
	FFeedbackContext& DefaultFeedbackContext()
	{
		static FFeedbackContext Context;
		return Context;
	}
}

FFeedbackContext* GWarn = &DefaultFeedbackContext();

// FFeedbackContext: the output device for warnings and errors of editor operations (GWarn). The default one
// forwards every line to GLog and counts the warnings and errors it saw.
#pragma once

#include "Internationalization/Text.h"
#include "Misc/OutputDevice.h"

class CORE_API FFeedbackContext : public FOutputDevice
{
public:
	void Serialize(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName& Category) override;
	bool CanBeUsedOnAnyThread() const override { return true; }

	int32 GetNumWarnings() const { return NumWarnings; }
	int32 GetNumErrors() const { return NumErrors; }
	void ClearWarningsAndErrors() { NumWarnings = 0; NumErrors = 0; }

	virtual void BeginSlowTask(const FText& Task, bool bShowProgressDialog, bool bShowCancelButton = false) {}
	virtual void UpdateProgress(int32 Numerator, int32 Denominator) {}
	virtual void EndSlowTask() {}
	virtual bool ReceivedUserCancel() { return false; }

private:
	int32 NumWarnings = 0;
	int32 NumErrors = 0;
};

/** The engine's warning output (never null). */
CORE_API extern FFeedbackContext* GWarn;

// Delegates of the common widgets' events.
#pragma once

#include "CoreMinimal.h"
#include "Input/Reply.h"
#include "Types/SlateEnums.h"
#include "Styling/SlateTypes.h"

// The name alone is enough, since FOnGetContent only mentions a shared reference to it.
class SWidget;

// Returns a value, so ExecuteIfBound is not available: test IsBound before Execute, as
// FSlateTestDriver::Click does.
DECLARE_DELEGATE_RetVal(FReply, FOnClicked);
DECLARE_DELEGATE_OneParam(FOnTextChanged, const FText&);
DECLARE_DELEGATE_TwoParams(FOnTextCommitted, const FText&, ETextCommit::Type);
DECLARE_DELEGATE_OneParam(FOnCheckStateChanged, ECheckBoxState);
DECLARE_DELEGATE_RetVal(TSharedRef<SWidget>, FOnGetContent);
DECLARE_DELEGATE(FSimpleNoReplyPointerEventHandler);

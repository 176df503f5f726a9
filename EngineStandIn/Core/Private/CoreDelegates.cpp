#include "Misc/CoreDelegates.h"
#include "Logging/TokenizedMessage.h"

FSimpleMulticastDelegate FCoreDelegates::OnPostEngineInit;
FSimpleMulticastDelegate FCoreDelegates::OnFEngineLoopInitComplete;
FSimpleMulticastDelegate FCoreDelegates::OnEnginePreExit;
FSimpleMulticastDelegate FCoreDelegates::OnPreExit;
FSimpleMulticastDelegate FCoreDelegates::OnExit;

// ---------------------------------------------------------------------------------------------
// FTokenizedMessage

TSharedRef<FTokenizedMessage> FTokenizedMessage::Create(EMessageSeverity::Type InSeverity, const FText& InMessageText)
{
	TSharedRef<FTokenizedMessage> Message = MakeShareable(new FTokenizedMessage(InSeverity));
	if (!InMessageText.IsEmpty()) { Message->AddToken(FTextToken::Create(InMessageText)); }
	return Message;
}

TSharedRef<FTokenizedMessage> FTokenizedMessage::AddToken(const TSharedRef<IMessageToken>& InToken)
{
	MessageTokens.Add(InToken);
	return AsShared();
}

FText FTokenizedMessage::ToText() const
{
	FString Joined;
	for (const TSharedRef<IMessageToken>& Token : MessageTokens) { Joined += Token->ToText().ToString(); }
	return FText::FromString(MoveTemp(Joined));
}

FText FTokenizedMessage::GetSeverityText(EMessageSeverity::Type InSeverity)
{
	switch (InSeverity)
	{
	case EMessageSeverity::Error: return FText::FromString(TEXT("Error"));
	case EMessageSeverity::PerformanceWarning: return FText::FromString(TEXT("Performance Warning"));
	case EMessageSeverity::Warning: return FText::FromString(TEXT("Warning"));
	default: return FText::FromString(TEXT("Info"));
	}
}

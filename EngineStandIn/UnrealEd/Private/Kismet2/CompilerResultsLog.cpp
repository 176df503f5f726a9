#include "Kismet2/CompilerResultsLog.h"

#include "EdGraph/EdGraphNode.h"
#include "EdGraph/EdGraphPin.h"

namespace
{
	FString ArgumentText(const FCompilerResultsLog::FArgument& Argument)
	{
		if (Argument.Pin)
		{
			const FString Display = Argument.Pin->GetDisplayName().ToString();
			return Display.IsEmpty() ? Argument.Pin->PinName.ToString() : Display;
		}
		if (const UEdGraphNode* Node = Cast<UEdGraphNode>(Argument.Object))
		{
			// One line: titles with a second line ("Target is ...") are joined with a space.
			return Node->GetNodeTitle(ENodeTitleType::FullTitle).ToString().Replace(TEXT("\n"), TEXT(" "));
		}
		return Argument.Object ? Argument.Object->GetName() : FString(TEXT("None"));
	}

	const UEdGraphNode* ArgumentNode(const FCompilerResultsLog::FArgument& Argument)
	{
		if (Argument.Pin) { return Argument.Pin->GetOwningNodeUnchecked(); }
		return Cast<UEdGraphNode>(Argument.Object);
	}
}

FCompilerResultsLog::FCompilerResultsLog(bool bIsCompatibleWithEvents)
{
}

TSharedRef<FTokenizedMessage> FCompilerResultsLog::Add(EMessageSeverity::Type Severity, const TCHAR* Format, std::initializer_list<FArgument> Arguments)
{
	FString Text;
	const FString Source(Format);
	const FArgument* Next = Arguments.begin();
	TArray<const UEdGraphNode*> Nodes;
	for (int32 Index = 0; Index < Source.Len(); ++Index)
	{
		if (Source[Index] == '@' && Index + 1 < Source.Len() && Source[Index + 1] == '@' && Next != Arguments.end())
		{
			Text += ArgumentText(*Next);
			if (const UEdGraphNode* Node = ArgumentNode(*Next)) { Nodes.AddUnique(Node); }
			++Next;
			++Index;
			continue;
		}
		Text += Source[Index];
	}
	TSharedRef<FTokenizedMessage> Message = FTokenizedMessage::Create(Severity, FText::FromString(Text));
	Messages.Add(Message);
	MentionedNodes.Add(&Message.Get(), Nodes);
	if (Severity == EMessageSeverity::Error) { ++NumErrors; }
	if (Severity == EMessageSeverity::Warning) { ++NumWarnings; }
	return Message;
}

TSharedRef<FTokenizedMessage> FCompilerResultsLog::Error(const TCHAR* Format, std::initializer_list<FArgument> Arguments)
{
	return Add(EMessageSeverity::Error, Format, Arguments);
}

TSharedRef<FTokenizedMessage> FCompilerResultsLog::Warning(const TCHAR* Format, std::initializer_list<FArgument> Arguments)
{
	return Add(EMessageSeverity::Warning, Format, Arguments);
}

TSharedRef<FTokenizedMessage> FCompilerResultsLog::Note(const TCHAR* Format, std::initializer_list<FArgument> Arguments)
{
	return Add(EMessageSeverity::Info, Format, Arguments);
}

TSharedRef<FTokenizedMessage> FCompilerResultsLog::PerformanceWarning(const TCHAR* Format, std::initializer_list<FArgument> Arguments)
{
	return Add(EMessageSeverity::PerformanceWarning, Format, Arguments);
}

void FCompilerResultsLog::Append(const FCompilerResultsLog& Other)
{
	for (const TSharedRef<FTokenizedMessage>& Message : Other.Messages)
	{
		Messages.Add(Message);
		if (const TArray<const UEdGraphNode*>* Nodes = Other.FindNodesOfMessage(Message))
		{
			MentionedNodes.Add(&Message.Get(), *Nodes);
		}
	}
	NumErrors += Other.NumErrors;
	NumWarnings += Other.NumWarnings;
}

const TArray<const UEdGraphNode*>* FCompilerResultsLog::FindNodesOfMessage(const TSharedRef<FTokenizedMessage>& Message) const
{
	return MentionedNodes.Find(&Message.Get());
}

TArray<TSharedRef<FTokenizedMessage>> FCompilerResultsLog::GetMessagesForNode(const UEdGraphNode* Node) const
{
	TArray<TSharedRef<FTokenizedMessage>> Result;
	for (const TSharedRef<FTokenizedMessage>& Message : Messages)
	{
		const TArray<const UEdGraphNode*>* Nodes = FindNodesOfMessage(Message);
		if (Nodes && Nodes->Contains(Node))
		{
			Result.Add(Message);
		}
	}
	return Result;
}

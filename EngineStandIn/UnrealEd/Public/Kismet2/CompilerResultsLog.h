// FCompilerResultsLog: the messages of one Blueprint compile, in the order the compiler found them.
//
// Error, Warning, Note and PerformanceWarning add a message whose text is the given text with each "@@" replaced by
// the name of the next object argument (a node's full title, a pin's name, or an object's name). NumErrors and
// NumWarnings count Error and Warning messages.
#pragma once

#include "CoreMinimal.h"
#include "Logging/TokenizedMessage.h"

class UObject;
class UEdGraphNode;
class UEdGraphPin;

class UNREALED_API FCompilerResultsLog
{
public:
	explicit FCompilerResultsLog(bool bIsCompatibleWithEvents = true);

	TArray<TSharedRef<FTokenizedMessage>> Messages;
	int32 NumErrors = 0;
	int32 NumWarnings = 0;
	bool bSilentMode = false;
	bool bLogInfoOnly = false;
	bool bAnnotateMentionedNodes = true;
	bool bLogDetailedResults = false;

	/** A message argument: a node, a pin or any object (its name), or null. */
	struct FArgument
	{
		FArgument(const UObject* InObject) : Object(InObject) {}
		FArgument(const UEdGraphPin* InPin) : Pin(InPin) {}
		FArgument(std::nullptr_t) {}
		const UObject* Object = nullptr;
		const UEdGraphPin* Pin = nullptr;
	};

	TSharedRef<FTokenizedMessage> Error(const TCHAR* Format, std::initializer_list<FArgument> Arguments = {});
	TSharedRef<FTokenizedMessage> Warning(const TCHAR* Format, std::initializer_list<FArgument> Arguments = {});
	TSharedRef<FTokenizedMessage> Note(const TCHAR* Format, std::initializer_list<FArgument> Arguments = {});
	TSharedRef<FTokenizedMessage> PerformanceWarning(const TCHAR* Format, std::initializer_list<FArgument> Arguments = {});

	template <typename... ArgTypes>
	TSharedRef<FTokenizedMessage> Error(const TCHAR* Format, ArgTypes... Args) { return Error(Format, { FArgument(Args)... }); }
	template <typename... ArgTypes>
	TSharedRef<FTokenizedMessage> Warning(const TCHAR* Format, ArgTypes... Args) { return Warning(Format, { FArgument(Args)... }); }
	template <typename... ArgTypes>
	TSharedRef<FTokenizedMessage> Note(const TCHAR* Format, ArgTypes... Args) { return Note(Format, { FArgument(Args)... }); }

	void Append(const FCompilerResultsLog& Other);
	/** The nodes a message named (its "@@" arguments that were nodes, or owners of pins). */
	const TArray<const UEdGraphNode*>* FindNodesOfMessage(const TSharedRef<FTokenizedMessage>& Message) const;
	/** Messages that mention the node. */
	TArray<TSharedRef<FTokenizedMessage>> GetMessagesForNode(const UEdGraphNode* Node) const;

private:
	TSharedRef<FTokenizedMessage> Add(EMessageSeverity::Type Severity, const TCHAR* Format, std::initializer_list<FArgument> Arguments);
	TMap<const FTokenizedMessage*, TArray<const UEdGraphNode*>> MentionedNodes;
};

// Entry of a function graph: `then` and the inputs as output pins. Title: the function (graph) name.
#pragma once

#include "CoreMinimal.h"
#include "K2Node_FunctionTerminator.h"
#include "Engine/Blueprint.h"

/** What a user declared about a function of a Blueprint: its category and free metadata (BlueprintProtected ...). */
struct FKismetUserDeclaredFunctionMetadata
{
	FText ToolTip;
	FText Category;
	FText Keywords;
	FText CompactNodeTitle;
	bool bCallInEditor = false;
	bool bIsDeprecated = false;
	FString DeprecationMessage;
	TMap<FName, FString> MetaData;

	void SetMetaData(const FName& Key, FString Value) { MetaData.Add(Key, MoveTemp(Value)); }
	bool HasMetaData(const FName& Key) const { return MetaData.Contains(Key); }
	/** "" when the key is absent. */
	const FString& GetMetaData(const FName& Key) const
	{
		static const FString Empty;
		const FString* Value = MetaData.Find(Key);
		return Value ? *Value : Empty;
	}
	void RemoveMetaData(const FName& Key) { MetaData.Remove(Key); }

	static UScriptStruct* StaticStruct();
};

class BLUEPRINTGRAPH_API UK2Node_FunctionEntry : public UK2Node_FunctionTerminator
{
	DECLARE_CLASS(UK2Node_FunctionEntry, UK2Node_FunctionTerminator, CLASS_None, CASTCLASS_None, TEXT("/Script/BlueprintGraph"), BLUEPRINTGRAPH_API)
public:
	UK2Node_FunctionEntry() = default;

	int32 ExtraFlags;
	TArray<FBPVariableDescription> LocalVariables;
	FKismetUserDeclaredFunctionMetadata MetaData;

	FText GetNodeTitle(ENodeTitleType::Type TitleType) const override;
	void AddExtraFlags(int32 InFlags) { ExtraFlags |= InFlags; }
	void ClearExtraFlags(int32 InFlags) { ExtraFlags &= ~InFlags; }
	int32 GetExtraFlags() const { return ExtraFlags; }
	int32 GetFunctionFlags() const { return ExtraFlags; }

protected:
	void CreateFixedPins() override;
	EEdGraphPinDirection GetUserPinDirection() const override { return EGPD_Output; }
};

// UMaterialGraphSchema: any output may feed any input (no type rules); an input takes one link, so linking a
// linked input replaces its link (BREAK_OTHERS on the input's side). A node cannot feed itself.
#pragma once

#include "CoreMinimal.h"
#include "EdGraph/EdGraphSchema.h"

class UNREALED_API UMaterialGraphSchema : public UEdGraphSchema
{
	DECLARE_CLASS(UMaterialGraphSchema, UEdGraphSchema, CLASS_None, CASTCLASS_None, TEXT("/Script/UnrealEd"), UNREALED_API)
public:
	UMaterialGraphSchema() = default;

	static const FName PC_Mask;
	static const FName PC_Required;
	static const FName PC_Optional;
	static const FName PC_MaterialInput;
	static const FName PSC_Red;
	static const FName PSC_Green;
	static const FName PSC_Blue;
	static const FName PSC_Alpha;

	const FPinConnectionResponse CanCreateConnection(const UEdGraphPin* A, const UEdGraphPin* B) const override;
	bool ArePinsCompatible(const UEdGraphPin* PinA, const UEdGraphPin* PinB, const UClass* CallingContext = nullptr, bool bIgnoreArray = false) const override;
	void CreateDefaultNodesForGraph(UEdGraph& Graph) const override;
};

// The benchmarks' large Blueprints: an Actor Blueprint whose event graph holds only Print String calls.
#pragma once

#include "CoreMinimal.h"
#include "EdGraph/EdGraph.h"
#include "EdGraph/EdGraphPin.h"
#include "Engine/BlueprintGeneratedClass.h"
#include "K2Node_CallFunction.h"
#include "Kismet2/BlueprintEditorUtils.h"
#include "Kismet2/KismetEditorUtilities.h"
#include "UObject/Package.h"

namespace OrvaneBench
{
	/** /Game/Bench/<Name> with NodeCount Print String calls, wired in exec chains of ChainLength (0: none wired). */
	inline UBlueprint* MakePrintStringBlueprint(const FString& Name, int32 NodeCount, int32 ChainLength)
	{
		UPackage* Package = CreatePackage(*(TEXT("/Game/Bench/") + Name));
		UBlueprint* Blueprint = FKismetEditorUtilities::CreateBlueprint(FindObject<UClass>(nullptr, TEXT("/Script/Engine.Actor")), Package, FName(*Name),
			BPTYPE_Normal, UBlueprint::StaticClass(), UBlueprintGeneratedClass::StaticClass());
		UEdGraph* Graph = FBlueprintEditorUtils::FindEventGraph(Blueprint);
		Graph->Nodes.Reset();
		UFunction* Print = FindObject<UClass>(nullptr, TEXT("/Script/Engine.KismetSystemLibrary"))->FindFunctionByName(FName(TEXT("PrintString")));
		UEdGraphPin* PreviousThen = nullptr;
		for (int32 Index = 0; Index < NodeCount; ++Index)
		{
			FGraphNodeCreator<UK2Node_CallFunction> Creator(*Graph);
			UK2Node_CallFunction* Call = Creator.CreateNode(false);
			Call->SetFromFunction(Print);
			Creator.Finalize();
			if (ChainLength > 0 && PreviousThen && Index % ChainLength != 0) { PreviousThen->MakeLinkTo(Call->FindPin(TEXT("execute"))); }
			PreviousThen = Call->FindPin(TEXT("then"));
		}
		return Blueprint;
	}
}

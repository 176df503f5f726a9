#include "StandIn/StandardMacros.h"

#include "EdGraphSchema_K2.h"
#include "Engine/BlueprintGeneratedClass.h"
#include "K2Node_Tunnel.h"
#include "Kismet2/BlueprintEditorUtils.h"
#include "Kismet2/KismetEditorUtilities.h"
#include "StandIn/T3DValue.h"
#include "UObject/Package.h"

namespace
{
	using K2 = UEdGraphSchema_K2;

	struct FMacroPin
	{
		const TCHAR* Name;
		FName Category;
		bool bArray = false;
		bool bObject = false;
	};

	struct FMacroSpec
	{
		const TCHAR* Name;
		const TCHAR* Guid; // empty: derived from the name
		TArray<FMacroPin> Inputs;
		TArray<FMacroPin> Outputs;
	};

	const TCHAR* const LibraryFolder = TEXT("/Engine/EditorBlueprintResources/");

	TArray<FMacroSpec> StandardMacroSpecs()
	{
		const FName Exec = K2::PC_Exec;
		const FName Wild = K2::PC_Wildcard;
		const FName Int = K2::PC_Int;
		const FName Bool = K2::PC_Boolean;
		return {
			{ TEXT("ForEachLoop"), TEXT("99DBFD5540A796041F72A5A9DA655026"), { { TEXT("Exec"), Exec }, { TEXT("Array"), Wild, true } },
				{ { TEXT("LoopBody"), Exec }, { TEXT("Array Element"), Wild }, { TEXT("Array Index"), Int }, { TEXT("Completed"), Exec } } },
			{ TEXT("ForEachLoopWithBreak"), TEXT("F07560274C5742E391E84B8F394CFB36"), { { TEXT("Exec"), Exec }, { TEXT("Array"), Wild, true }, { TEXT("Break"), Exec } },
				{ { TEXT("LoopBody"), Exec }, { TEXT("Array Element"), Wild }, { TEXT("Array Index"), Int }, { TEXT("Completed"), Exec } } },
			{ TEXT("ReverseForEachLoop"), TEXT("6DB5FE084A27CDF3569C7980D75D7E14"), { { TEXT("Exec"), Exec }, { TEXT("Array"), Wild, true } },
				{ { TEXT("LoopBody"), Exec }, { TEXT("ArrayIndex"), Int }, { TEXT("ArrayElement"), Wild }, { TEXT("Completed"), Exec } } },
			{ TEXT("ForLoop"), TEXT(""), { { TEXT("Exec"), Exec }, { TEXT("FirstIndex"), Int }, { TEXT("LastIndex"), Int } },
				{ { TEXT("LoopBody"), Exec }, { TEXT("Index"), Int }, { TEXT("Completed"), Exec } } },
			{ TEXT("ForLoopWithBreak"), TEXT(""), { { TEXT("Exec"), Exec }, { TEXT("FirstIndex"), Int }, { TEXT("LastIndex"), Int }, { TEXT("Break"), Exec } },
				{ { TEXT("LoopBody"), Exec }, { TEXT("Index"), Int }, { TEXT("Completed"), Exec } } },
			{ TEXT("WhileLoop"), TEXT("FA93B260444755CD702C21A123E9A987"), { { TEXT("execute"), Exec }, { TEXT("Condition"), Bool } },
				{ { TEXT("LoopBody"), Exec }, { TEXT("Completed"), Exec } } },
			{ TEXT("DoOnce"), TEXT("1281F54248A2ECB5B8B2C5B24AE6FDF4"), { { TEXT("execute"), Exec }, { TEXT("Reset"), Exec }, { TEXT("Start Closed"), Bool } },
				{ { TEXT("Completed"), Exec } } },
			{ TEXT("DoN"), TEXT(""), { { TEXT("Enter"), Exec }, { TEXT("N"), Int }, { TEXT("Reset"), Exec } },
				{ { TEXT("Exit"), Exec }, { TEXT("Counter"), Int } } },
			{ TEXT("FlipFlop"), TEXT("BFFFAAE4434E166F549665AD1AA89B60"), { { TEXT(""), Exec } },
				{ { TEXT("A"), Exec }, { TEXT("B"), Exec }, { TEXT("IsA"), Bool } } },
			{ TEXT("Gate"), TEXT(""), { { TEXT("Enter"), Exec }, { TEXT("Open"), Exec }, { TEXT("Close"), Exec }, { TEXT("Toggle"), Exec }, { TEXT("Start Closed"), Bool } },
				{ { TEXT("Exit"), Exec } } },
			{ TEXT("IsValid"), TEXT("64422BCD430703FF5CAEA8B79A32AA65"), { { TEXT("exec"), Exec }, { TEXT("InputObject"), K2::PC_Object, false, true } },
				{ { TEXT("Is Valid"), Exec }, { TEXT("Is Not Valid"), Exec } } },
		};
	}

	FEdGraphPinType PinType(const FMacroPin& Pin)
	{
		FEdGraphPinType Type;
		Type.PinCategory = Pin.Category;
		Type.ContainerType = Pin.bArray ? EPinContainerType::Array : EPinContainerType::None;
		if (Pin.bObject) { Type.PinSubCategoryObject = UObject::StaticClass(); }
		return Type;
	}

	void AddMacro(UBlueprint* Library, const FMacroSpec& Spec)
	{
		UEdGraph* Graph = FBlueprintEditorUtils::CreateNewGraph(Library, FName(Spec.Name), UEdGraph::StaticClass(), K2::StaticClass());
		check(Graph);
		FBlueprintEditorUtils::AddMacroGraph(Library, Graph, false, nullptr);
		FGuid Guid;
		UE::StandIn::ParseT3DGuid(*Spec.Guid ? FString(Spec.Guid) : FString(TEXT("StandardMacros.")) + Spec.Name, Guid);
		Graph->GraphGuid = Guid;
		TArray<UK2Node_Tunnel*> Tunnels;
		Graph->GetNodesOfClass(Tunnels);
		for (UK2Node_Tunnel* Tunnel : Tunnels)
		{
			const bool bEntry = Tunnel->bCanHaveOutputs;
			for (const FMacroPin& Pin : bEntry ? Spec.Inputs : Spec.Outputs)
			{
				Tunnel->CreateUserDefinedPin(*Pin.Name ? FName(Pin.Name) : FName(), PinType(Pin), bEntry ? EGPD_Output : EGPD_Input, false);
			}
		}
	}

	UBlueprint* FindLibrary(const TCHAR* Name)
	{
		const FString Path = FString(LibraryFolder) + Name + TEXT(".") + Name;
		return FindObject<UBlueprint>(nullptr, *Path);
	}

	UBlueprint* MakeLibrary(const TCHAR* Name, const TArray<FMacroSpec>& Macros)
	{
		if (UBlueprint* Existing = FindLibrary(Name))
		{
			return Existing;
		}
		UPackage* Package = CreatePackage(*(FString(LibraryFolder) + Name));
		UClass* Actor = FindObject<UClass>(nullptr, TEXT("/Script/Engine.Actor"));
		UBlueprint* Library = FKismetEditorUtilities::CreateBlueprint(Actor, Package, FName(Name), BPTYPE_MacroLibrary, UBlueprint::StaticClass(), UBlueprintGeneratedClass::StaticClass());
		check(Library);
		for (const FMacroSpec& Spec : Macros)
		{
			AddMacro(Library, Spec);
		}
		Library->Status = BS_UpToDate;
		Package->SetDirtyFlag(false);
		return Library;
	}
}

namespace UE::StandIn
{
	UBlueprint* EnsureStandardMacroLibraries()
	{
		check(IsInGameThread());
		UBlueprint* Standard = MakeLibrary(TEXT("StandardMacros"), StandardMacroSpecs());
		MakeLibrary(TEXT("ActorMacros"), {});
		MakeLibrary(TEXT("ActorComponentMacros"), {});
		return Standard;
	}
}

#include "BlueprintActionDatabase.h"
#include "BlueprintActionDatabaseRegistrar.h"
#include "BlueprintAssetNodeSpawner.h"
#include "BlueprintFunctionNodeSpawner.h"
#include "BlueprintNodeSpawner.h"
#include "AssetRegistry/IAssetRegistry.h"
#include "EdGraphNode_Comment.h"
#include "EdGraphSchema_K2.h"
#include "K2Node.h"
#include "K2Node_DynamicCast.h"
#include "K2Node_ExecutionSequence.h"
#include "K2Node_IfThenElse.h"
#include "K2Node_Knot.h"
#include "Templates/UniquePtr.h"
#include "UObject/Package.h"
#include "UObject/UObjectIterator.h"

namespace
{
	/** Animation node classes offered as actions, in menu order; the state machine comes last. A preset menu name
	 *  stands in for a title that names one particular node (a state machine's title is its own name). */
	struct FAnimNodeAction
	{
		const TCHAR* ClassPath;
		const TCHAR* MenuName;
	};
	const FAnimNodeAction AnimNodeActions[] = {
		{ TEXT("/Script/AnimGraph.AnimGraphNode_TwoWayBlend"), TEXT("") },
		{ TEXT("/Script/AnimGraph.AnimGraphNode_SequencePlayer"), TEXT("") },
		{ TEXT("/Script/AnimGraph.AnimGraphNode_LocalToComponentSpace"), TEXT("") },
		{ TEXT("/Script/AnimGraph.AnimGraphNode_ComponentToLocalSpace"), TEXT("") },
		{ TEXT("/Script/AnimGraph.AnimGraphNode_StateMachine"), TEXT("State Machine") },
	};

	const TCHAR* const AssetPlayerNodeClassPath = TEXT("/Script/AnimGraph.AnimGraphNode_SequencePlayer");

	/** Animation asset classes that get an asset player each, by path so they need not be registered. */
	const TCHAR* const AnimAssetClassPaths[] = {
		TEXT("/Script/Engine.AnimSequence"),
		TEXT("/Script/Engine.AnimMontage"),
		TEXT("/Script/Engine.AnimComposite"),
		TEXT("/Script/Engine.BlendSpace"),
		TEXT("/Script/Engine.BlendSpace1D"),
		TEXT("/Script/Engine.AimOffsetBlendSpace"),
		TEXT("/Script/Engine.AimOffsetBlendSpace1D"),
	};

	/** Reflected engine classes only: Blueprint-generated classes live outside /Script/. */
	bool IsScriptClass(const UClass* Class)
	{
		return Class && !Class->ClassGeneratedBy && Class->GetPathName().StartsWith(TEXT("/Script/"));
	}

	bool IsCastTarget(const UClass* Class)
	{
		return (Class->HasMetaData(TEXT("BlueprintType")) || Class->HasMetaData(TEXT("Blueprintable")))
			&& !Class->HasAnyClassFlags(CLASS_Interface) && UEdGraphSchema_K2::IsAllowableBlueprintVariableType(Class);
	}

	/** Spawners are rooted so test resets and later garbage passes leave the database intact. */
	template <typename T>
	T* Keep(T* Spawner)
	{
		if (Spawner)
		{
			Spawner->AddToRoot();
		}
		return Spawner;
	}

	void Release(UObject* Spawner)
	{
		if (Spawner)
		{
			Spawner->RemoveFromRoot();
		}
	}

	FString AssetSpawnerKey(const FAssetData& Asset, const UClass* NodeClass)
	{
		return Asset.GetObjectPathString() + TEXT("|") + Asset.AssetClassPath.ToString() + TEXT("|") + (NodeClass ? NodeClass->GetPathName() : FString());
	}
}

struct FBlueprintActionDatabase::FImpl
{
	FActionRegistry Registry;
	TMap<const UFunction*, UBlueprintFunctionNodeSpawner*> FunctionSpawners;
	TMap<const UClass*, UBlueprintNodeSpawner*> NodeClassSpawners;
	TMap<const UClass*, UBlueprintNodeSpawner*> CastSpawners;
	TMap<FString, UBlueprintAssetNodeSpawner*> AssetSpawners;
	TMap<const UClass*, FActionList> RegisteredNodeClasses;

	void Gather()
	{
		Registry.Reset();
		TArray<UClass*> ScriptClasses;
		for (TObjectIterator<UClass> It; It; ++It)
		{
			if (IsScriptClass(*It))
			{
				ScriptClasses.Add(*It);
			}
		}
		GatherFunctions(ScriptClasses);
		AddNodeClass(UK2Node_IfThenElse::StaticClass(), TEXT(""), TEXT("Utilities|Flow Control"), TEXT("if bool branch"));
		AddNodeClass(UK2Node_ExecutionSequence::StaticClass(), TEXT(""), TEXT("Utilities|Flow Control"), TEXT("series"));
		GatherCasts(ScriptClasses);
		AddNodeClass(UK2Node_Knot::StaticClass(), TEXT(""), TEXT(""), TEXT("reroute knot"));
		AddNodeClass(UEdGraphNode_Comment::StaticClass(), TEXT(""), TEXT(""), TEXT("note box"));
		for (const FAnimNodeAction& Action : AnimNodeActions)
		{
			if (UClass* AnimNodeClass = FindObject<UClass>(nullptr, Action.ClassPath))
			{
				AddNodeClass(AnimNodeClass, Action.MenuName, TEXT(""), TEXT(""));
			}
		}
		GatherAssetPlayers();
		GatherNodeClassActions();
	}

	/** The actions node classes register themselves (UK2Node::GetMenuActions), each class asked once. */
	void GatherNodeClassActions()
	{
		for (TObjectIterator<UClass> It; It; ++It)
		{
			UClass* Class = *It;
			if (!Class->IsChildOf(UK2Node::StaticClass()) || Class->HasAnyClassFlags(CLASS_Abstract) || Class->ClassGeneratedBy) { continue; }
			if (!RegisteredNodeClasses.Contains(Class))
			{
				FBlueprintActionDatabaseRegistrar Registrar(Class);
				if (const UK2Node* Default = Cast<UK2Node>(Class->GetDefaultObject())) { Default->GetMenuActions(Registrar); }
				for (UBlueprintNodeSpawner* Spawner : Registrar.Added) { Keep(Spawner); }
				RegisteredNodeClasses.Add(Class, MoveTemp(Registrar.Added));
			}
			const FActionList& Actions = RegisteredNodeClasses[Class];
			if (!Actions.IsEmpty()) { Registry.FindOrAdd(Class).Append(Actions); }
		}
	}

	void GatherFunctions(const TArray<UClass*>& ScriptClasses)
	{
		for (UClass* Class : ScriptClasses)
		{
			for (UField* Field = Class->Children; Field; Field = Field->Next)
			{
				UFunction* Function = Cast<UFunction>(Field);
				if (!Function || !UEdGraphSchema_K2::CanUserKismetCallFunction(Function))
				{
					continue;
				}
				UBlueprintFunctionNodeSpawner*& Spawner = FunctionSpawners.FindOrAdd(Function);
				if (!Spawner)
				{
					Spawner = Keep(UBlueprintFunctionNodeSpawner::Create(Function));
				}
				Registry.FindOrAdd(Class).Add(Spawner);
			}
		}
	}

	/** Empty texts are left to the spawner (the node's title, category and keywords). */
	void AddNodeClass(UClass* NodeClass, const TCHAR* MenuName, const TCHAR* Category, const TCHAR* Keywords)
	{
		UBlueprintNodeSpawner*& Spawner = NodeClassSpawners.FindOrAdd(NodeClass);
		if (!Spawner)
		{
			Spawner = Keep(UBlueprintNodeSpawner::Create(NodeClass));
			Spawner->DefaultMenuSignature.MenuName = FText::FromString(MenuName);
			Spawner->DefaultMenuSignature.Category = FText::FromString(Category);
			Spawner->DefaultMenuSignature.Keywords = FText::FromString(Keywords);
		}
		Registry.FindOrAdd(NodeClass).Add(Spawner);
	}

	void GatherCasts(const TArray<UClass*>& ScriptClasses)
	{
		UClass* CastNodeClass = UK2Node_DynamicCast::StaticClass();
		FActionList& Casts = Registry.FindOrAdd(CastNodeClass);
		for (UClass* Target : ScriptClasses)
		{
			if (!IsCastTarget(Target))
			{
				continue;
			}
			UBlueprintNodeSpawner*& Spawner = CastSpawners.FindOrAdd(Target);
			if (!Spawner)
			{
				TWeakObjectPtr<UClass> WeakTarget(Target);
				Spawner = Keep(UBlueprintNodeSpawner::Create(CastNodeClass, nullptr,
					UBlueprintNodeSpawner::FCustomizeNodeDelegate::CreateLambda([WeakTarget](UEdGraphNode* Node, bool)
					{
						if (UK2Node_DynamicCast* CastNode = Cast<UK2Node_DynamicCast>(Node))
						{
							CastNode->TargetType = WeakTarget.Get();
						}
					})));
				Spawner->DefaultMenuSignature.Category = FText::FromString(TEXT("Utilities|Casting"));
				Spawner->DefaultMenuSignature.Keywords = FText::FromString(TEXT("cast convert"));
			}
			Casts.Add(Spawner);
		}
	}

	void GatherAssetPlayers()
	{
		IAssetRegistry* AssetRegistry = IAssetRegistry::Get();
		if (!AssetRegistry)
		{
			return;
		}
		FARFilter Filter;
		for (const TCHAR* Path : AnimAssetClassPaths)
		{
			Filter.ClassPaths.Add(FTopLevelAssetPath(Path));
		}
		Filter.bRecursiveClasses = true;
		TArray<FAssetData> Assets;
		AssetRegistry->GetAssets(Filter, Assets);
		UClass* PlayerNodeClass = FindObject<UClass>(nullptr, AssetPlayerNodeClassPath);
		for (const FAssetData& Asset : Assets)
		{
			UBlueprintAssetNodeSpawner*& Spawner = AssetSpawners.FindOrAdd(AssetSpawnerKey(Asset, PlayerNodeClass));
			if (!Spawner)
			{
				Spawner = Keep(UBlueprintAssetNodeSpawner::Create(PlayerNodeClass, Asset));
				const FString AssetName = Asset.AssetName.ToString();
				Spawner->DefaultMenuSignature.MenuName = FText::FromString(FString::Printf(TEXT("Play '%s'"), *AssetName));
				Spawner->DefaultMenuSignature.Category = FText::FromString(TEXT("Animation|Asset Players"));
				Spawner->DefaultMenuSignature.Keywords = FText::FromString(AssetName + TEXT(" ") + Asset.AssetClassPath.GetAssetName().ToString());
				Spawner->DefaultMenuSignature.Tooltip = FText::FromString(Asset.GetObjectPathString());
			}
			Registry.FindOrAdd(Spawner).Add(Spawner);
		}
	}

	void Forget()
	{
		for (const auto& Pair : FunctionSpawners) { Release(Pair.Value); }
		for (const auto& Pair : NodeClassSpawners) { Release(Pair.Value); }
		for (const auto& Pair : CastSpawners) { Release(Pair.Value); }
		for (const auto& Pair : AssetSpawners) { Release(Pair.Value); }
		for (const auto& Pair : RegisteredNodeClasses) { for (UBlueprintNodeSpawner* Spawner : Pair.Value) { Release(Spawner); } }
		RegisteredNodeClasses.Reset();
		FunctionSpawners.Reset();
		NodeClassSpawners.Reset();
		CastSpawners.Reset();
		AssetSpawners.Reset();
		Registry.Reset();
	}
};

namespace
{
	TUniquePtr<FBlueprintActionDatabase>& DatabaseInstance()
	{
		static TUniquePtr<FBlueprintActionDatabase> Instance;
		return Instance;
	}
}

FBlueprintActionDatabase::FBlueprintActionDatabase() : Impl(new FImpl()) {}

FBlueprintActionDatabase::~FBlueprintActionDatabase()
{
	delete Impl;
}

FBlueprintActionDatabase& FBlueprintActionDatabase::Get()
{
	check(IsInGameThread());
	TUniquePtr<FBlueprintActionDatabase>& Instance = DatabaseInstance();
	if (!Instance)
	{
		Instance.Reset(new FBlueprintActionDatabase());
	}
	return *Instance;
}

FBlueprintActionDatabase* FBlueprintActionDatabase::TryGet()
{
	return DatabaseInstance().Get();
}

const FBlueprintActionDatabase::FActionRegistry& FBlueprintActionDatabase::GetAllActions()
{
	check(IsInGameThread());
	Impl->Gather();
	return Impl->Registry;
}

void FBlueprintActionDatabase::RefreshAll()
{
	check(IsInGameThread());
	Impl->Forget();
}

bool FBlueprintActionDatabaseRegistrar::AddBlueprintAction(const UObject* OwnerKey, UBlueprintNodeSpawner* NodeSpawner)
{
	if (!NodeSpawner || !IsOpenForRegistration(OwnerKey)) { return false; }
	Added.Add(NodeSpawner);
	return true;
}

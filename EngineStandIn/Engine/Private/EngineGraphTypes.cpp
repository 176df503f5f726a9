// Reflection of the graph and Blueprint types of Engine: what the engine's generated code would register.
#include "EdGraph/EdGraph.h"
#include "EdGraph/EdGraphNode.h"
#include "EdGraph/EdGraphSchema.h"
#include "Engine/Blueprint.h"
#include "Animation/Skeleton.h"
#include "Engine/BlueprintGeneratedClass.h"
#include "Engine/MemberReference.h"
#include "Engine/InheritableComponentHandler.h"
#include "Engine/SimpleConstructionScript.h"
#include "Modules/ModuleManager.h"
#include "StandIn/EdGraphPinText.h"
#include "StandIn/T3DValue.h"
#include "UObject/GeneratedCppIncludes.h"

IMPLEMENT_MODULE(FDefaultModuleImpl, Engine)

using UE::CoreUObject::Private::FNativeClassDescription;
using UE::CoreUObject::Private::FNativeStructRegistration;

// A struct that declares its own StaticStruct() registers through it (IMPLEMENT_NATIVE_STRUCT would specialise the
// free StaticStruct<T> instead, which the member would then call back into).
#define IMPLEMENT_ENGINE_STRUCT(TStruct, PathText, MakeOps) \
	static FNativeStructRegistration GStructRegistration_##TStruct(TEXT(PathText), MakeOps, &Describe##TStruct); \
	UScriptStruct* TStruct::StaticStruct() { return GStructRegistration_##TStruct.GetStruct(); }

namespace
{
	template <typename T>
	ICppStructOps* MakeDefaultOps() { return new TCppStructOps<T>(); }

	void DescribeFSimpleMemberReference(FNativeClassDescription& D)
	{
		D.Property(TEXT("MemberParent"), &FSimpleMemberReference::MemberParent, TEXT("TObjectPtr<UObject>"))
		 .Property(TEXT("MemberName"), &FSimpleMemberReference::MemberName, TEXT("FName"))
		 .Property(TEXT("MemberGuid"), &FSimpleMemberReference::MemberGuid, TEXT("FGuid"));
	}

	void DescribeFEdGraphTerminalType(FNativeClassDescription& D)
	{
		D.Property(TEXT("TerminalCategory"), &FEdGraphTerminalType::TerminalCategory, TEXT("FName"))
		 .Property(TEXT("TerminalSubCategory"), &FEdGraphTerminalType::TerminalSubCategory, TEXT("FName"))
		 .Property(TEXT("TerminalSubCategoryObject"), &FEdGraphTerminalType::TerminalSubCategoryObject, TEXT("TWeakObjectPtr<UObject>"))
		 .Property(TEXT("bTerminalIsConst"), &FEdGraphTerminalType::bTerminalIsConst, TEXT("bool"))
		 .Property(TEXT("bTerminalIsWeakPointer"), &FEdGraphTerminalType::bTerminalIsWeakPointer, TEXT("bool"))
		 .Property(TEXT("bTerminalIsUObjectWrapper"), &FEdGraphTerminalType::bTerminalIsUObjectWrapper, TEXT("bool"));
	}

	void DescribeFEdGraphPinType(FNativeClassDescription& D)
	{
		// Types named by a description must exist before it is read: a library loaded after start-up registers its
		// types on first use only.
		FSimpleMemberReference::StaticStruct();
		FEdGraphTerminalType::StaticStruct();
		D.Property(TEXT("PinCategory"), &FEdGraphPinType::PinCategory, TEXT("FName"))
		 .Property(TEXT("PinSubCategory"), &FEdGraphPinType::PinSubCategory, TEXT("FName"))
		 .Property(TEXT("PinSubCategoryObject"), &FEdGraphPinType::PinSubCategoryObject, TEXT("TWeakObjectPtr<UObject>"))
		 .Property(TEXT("PinSubCategoryMemberReference"), &FEdGraphPinType::PinSubCategoryMemberReference, TEXT("FSimpleMemberReference"))
		 .Property(TEXT("PinValueType"), &FEdGraphPinType::PinValueType, TEXT("FEdGraphTerminalType"))
		 .Property(TEXT("ContainerType"), &FEdGraphPinType::ContainerType, TEXT("EPinContainerType"))
		 .Property(TEXT("bIsReference"), &FEdGraphPinType::bIsReference, TEXT("bool"))
		 .Property(TEXT("bIsConst"), &FEdGraphPinType::bIsConst, TEXT("bool"))
		 .Property(TEXT("bIsWeakPointer"), &FEdGraphPinType::bIsWeakPointer, TEXT("bool"))
		 .Property(TEXT("bIsUObjectWrapper"), &FEdGraphPinType::bIsUObjectWrapper, TEXT("bool"))
		 .Property(TEXT("bSerializeAsSinglePrecisionFloat"), &FEdGraphPinType::bSerializeAsSinglePrecisionFloat, TEXT("bool"))
		 .Property(TEXT("StandInUnresolvedSubCategoryObject"), &FEdGraphPinType::StandInUnresolvedSubCategoryObject, TEXT("FString"));
	}

	void DescribeFMemberReference(FNativeClassDescription& D)
	{
		D.Property(TEXT("MemberParent"), &FMemberReference::MemberParent, TEXT("TObjectPtr<UObject>"))
		 .Property(TEXT("MemberScope"), &FMemberReference::MemberScope, TEXT("FString"))
		 .Property(TEXT("MemberName"), &FMemberReference::MemberName, TEXT("FName"))
		 .Property(TEXT("MemberGuid"), &FMemberReference::MemberGuid, TEXT("FGuid"))
		 .Property(TEXT("bSelfContext"), &FMemberReference::bSelfContext, TEXT("bool"))
		 .Property(TEXT("bWasDeprecated"), &FMemberReference::bWasDeprecated, TEXT("bool"));
	}

	/** Member references travel in the editor's short form: only members that differ from a fresh reference. */
	class FMemberReferenceOps : public TCppStructOps<FMemberReference>
	{
	public:
		bool HasExportTextItem() const override { return true; }
		bool ExportTextItem(FString& ValueStr, const void* PropertyValue, const void*, UObject*, int32, UObject*) override
		{
			using namespace UE::StandIn;
			const FMemberReference& Reference = *(const FMemberReference*)PropertyValue;
			// The list FT3DValue would write, written in place: every function call node exports one.
			ValueStr += TEXT('(');
			bool bFirst = true;
			auto AddKey = [&ValueStr, &bFirst](const TCHAR* Key)
			{
				if (!bFirst) { ValueStr += TEXT(','); }
				bFirst = false;
				ValueStr += Key;
				ValueStr += TEXT('=');
			};
			auto AddQuoted = [&ValueStr](const FString& Unescaped)
			{
				ValueStr += TEXT('"');
				ValueStr += EscapeT3DString(Unescaped);
				ValueStr += TEXT('"');
			};
			if (Reference.MemberParent) { AddKey(TEXT("MemberParent")); ValueStr += MakeT3DObjectText(Reference.MemberParent); }
			if (!Reference.MemberScope.IsEmpty()) { AddKey(TEXT("MemberScope")); AddQuoted(Reference.MemberScope); }
			if (!Reference.MemberName.IsNone()) { AddKey(TEXT("MemberName")); AddQuoted(Reference.MemberName.ToString()); }
			if (Reference.MemberGuid.IsValid()) { AddKey(TEXT("MemberGuid")); ValueStr += Reference.MemberGuid.ToString(EGuidFormats::Digits); }
			if (Reference.bSelfContext) { AddKey(TEXT("bSelfContext")); ValueStr += TEXT("True"); }
			if (Reference.bWasDeprecated) { AddKey(TEXT("bWasDeprecated")); ValueStr += TEXT("True"); }
			ValueStr += TEXT(')');
			return true;
		}
		bool HasImportTextItem() const override { return true; }
		bool ImportTextItem(const TCHAR*& Buffer, void* Data, int32, UObject*, FOutputDevice*) override
		{
			using namespace UE::StandIn;
			const FString Text(Buffer);
			int32 Pos = 0;
			const FT3DValue Value = ParseT3DValue(Text, Pos);
			if (Value.Kind != ET3DValueKind::List)
			{
				return false;
			}
			FMemberReference Reference;
			if (const FT3DValue* Member = Value.FindMember(TEXT("MemberParent")))
			{
				Reference.MemberParent = ResolveT3DObjectText(Member->ToText());
				if (!Reference.MemberParent && !Member->IsNone())
				{
					return false; // an owner that does not exist: the reference cannot be read
				}
			}
			if (const FT3DValue* Member = Value.FindMember(TEXT("MemberScope"))) { Reference.MemberScope = Member->AsString(); }
			if (const FT3DValue* Member = Value.FindMember(TEXT("MemberName"))) { Reference.MemberName = FName(*Member->AsString()); }
			if (const FT3DValue* Member = Value.FindMember(TEXT("MemberGuid"))) { ParseT3DGuid(Member->AsString(), Reference.MemberGuid); }
			if (const FT3DValue* Member = Value.FindMember(TEXT("bSelfContext"))) { ParseT3DBool(Member->AsString(), Reference.bSelfContext); }
			if (const FT3DValue* Member = Value.FindMember(TEXT("bWasDeprecated"))) { ParseT3DBool(Member->AsString(), Reference.bWasDeprecated); }
			*(FMemberReference*)Data = Reference;
			Buffer += Pos;
			return true;
		}
	};

	ICppStructOps* MakeMemberReferenceOps() { return new FMemberReferenceOps(); }

	void DescribeFBPVariableMetaDataEntry(FNativeClassDescription& D)
	{
		D.Property(TEXT("DataKey"), &FBPVariableMetaDataEntry::DataKey, TEXT("FName"))
		 .Property(TEXT("DataValue"), &FBPVariableMetaDataEntry::DataValue, TEXT("FString"));
	}

	void DescribeFBPVariableDescription(FNativeClassDescription& D)
	{
		FEdGraphPinType::StaticStruct();
		FBPVariableMetaDataEntry::StaticStruct();
		D.Property(TEXT("VarName"), &FBPVariableDescription::VarName, TEXT("FName"))
		 .Property(TEXT("VarGuid"), &FBPVariableDescription::VarGuid, TEXT("FGuid"))
		 .Property(TEXT("VarType"), &FBPVariableDescription::VarType, TEXT("FEdGraphPinType"))
		 .Property(TEXT("FriendlyName"), &FBPVariableDescription::FriendlyName, TEXT("FString"))
		 .Property(TEXT("Category"), &FBPVariableDescription::Category, TEXT("FText"))
		 .Property(TEXT("PropertyFlags"), &FBPVariableDescription::PropertyFlags, TEXT("uint64"))
		 .Property(TEXT("RepNotifyFunc"), &FBPVariableDescription::RepNotifyFunc, TEXT("FName"))
		 .Property(TEXT("ReplicationCondition"), &FBPVariableDescription::ReplicationCondition, TEXT("TEnumAsByte<ELifetimeCondition>"))
		 .Property(TEXT("MetaDataArray"), &FBPVariableDescription::MetaDataArray, TEXT("TArray<FBPVariableMetaDataEntry>"))
		 .Property(TEXT("DefaultValue"), &FBPVariableDescription::DefaultValue, TEXT("FString"));
	}

	void DescribeFComponentKey(FNativeClassDescription& D)
	{
		D.Property(TEXT("OwnerClass"), &FComponentKey::OwnerClass, TEXT("TObjectPtr<UClass>"))
		 .Property(TEXT("SCSVariableName"), &FComponentKey::SCSVariableName, TEXT("FName"))
		 .Property(TEXT("AssociatedGuid"), &FComponentKey::AssociatedGuid, TEXT("FGuid"));
	}

	void DescribeFComponentOverrideRecord(FNativeClassDescription& D)
	{
		FComponentKey::StaticStruct();
		D.Property(TEXT("ComponentClass"), &FComponentOverrideRecord::ComponentClass, TEXT("TObjectPtr<UClass>"))
		 .Property(TEXT("ComponentTemplate"), &FComponentOverrideRecord::ComponentTemplate, TEXT("TObjectPtr<UObject>"))
		 .Property(TEXT("ComponentKey"), &FComponentOverrideRecord::ComponentKey, TEXT("FComponentKey"));
	}

	void DescribeFBPInterfaceDescription(FNativeClassDescription& D)
	{
		// Types named by the descriptions must exist before them: native classes are made on first use.
		UEdGraph::StaticClass();
		UInterface::StaticClass();
		D.Property(TEXT("Interface"), &FBPInterfaceDescription::Interface, TEXT("TSubclassOf<UInterface>"))
		 .Property(TEXT("Graphs"), &FBPInterfaceDescription::Graphs, TEXT("TArray<TObjectPtr<UEdGraph>>"));
	}
}

IMPLEMENT_ENGINE_STRUCT(FSimpleMemberReference, "/Script/Engine.SimpleMemberReference", &MakeDefaultOps<FSimpleMemberReference>)
IMPLEMENT_ENGINE_STRUCT(FEdGraphTerminalType, "/Script/Engine.EdGraphTerminalType", &MakeDefaultOps<FEdGraphTerminalType>)
IMPLEMENT_ENGINE_STRUCT(FEdGraphPinType, "/Script/Engine.EdGraphPinType", &MakeDefaultOps<FEdGraphPinType>)
IMPLEMENT_ENGINE_STRUCT(FMemberReference, "/Script/Engine.MemberReference", &MakeMemberReferenceOps)
IMPLEMENT_ENGINE_STRUCT(FBPVariableMetaDataEntry, "/Script/Engine.BPVariableMetaDataEntry", &MakeDefaultOps<FBPVariableMetaDataEntry>)
IMPLEMENT_ENGINE_STRUCT(FBPVariableDescription, "/Script/Engine.BPVariableDescription", &MakeDefaultOps<FBPVariableDescription>)
IMPLEMENT_ENGINE_STRUCT(FComponentKey, "/Script/Engine.ComponentKey", &MakeDefaultOps<FComponentKey>)
IMPLEMENT_ENGINE_STRUCT(FComponentOverrideRecord, "/Script/Engine.ComponentOverrideRecord", &MakeDefaultOps<FComponentOverrideRecord>)
IMPLEMENT_ENGINE_STRUCT(FBPInterfaceDescription, "/Script/Engine.BPInterfaceDescription", &MakeDefaultOps<FBPInterfaceDescription>)

IMPLEMENT_CLASS_DESCRIBED(UEdGraphNode)
void UEdGraphNode::StandInDescribeNative(FNativeClassDescription& D)
{
	D.Property(TEXT("NodePosX"), &UEdGraphNode::NodePosX, TEXT("int32"))
	 .Property(TEXT("NodePosY"), &UEdGraphNode::NodePosY, TEXT("int32"))
	 .Property(TEXT("NodeWidth"), &UEdGraphNode::NodeWidth, TEXT("int32"))
	 .Property(TEXT("NodeHeight"), &UEdGraphNode::NodeHeight, TEXT("int32"))
	 .Property(TEXT("AdvancedPinDisplay"), &UEdGraphNode::AdvancedPinDisplay, TEXT("TEnumAsByte<ENodeAdvancedPins::Type>"))
	 .Property(TEXT("EnabledState"), &UEdGraphNode::EnabledState, TEXT("ENodeEnabledState"))
	 .Property(TEXT("bUserSetEnabledState"), &UEdGraphNode::bUserSetEnabledState, TEXT("bool"))
	 .Property(TEXT("bCommentBubblePinned"), &UEdGraphNode::bCommentBubblePinned, TEXT("bool"))
	 .Property(TEXT("bCommentBubbleVisible"), &UEdGraphNode::bCommentBubbleVisible, TEXT("bool"))
	 .Property(TEXT("bCommentBubbleMakeVisible"), &UEdGraphNode::bCommentBubbleMakeVisible, TEXT("bool"), CPF_Transient)
	 .Property(TEXT("bCanRenameNode"), &UEdGraphNode::bCanRenameNode, TEXT("bool"))
	 .Property(TEXT("bHasCompilerMessage"), &UEdGraphNode::bHasCompilerMessage, TEXT("bool"))
	 .Property(TEXT("ErrorType"), &UEdGraphNode::ErrorType, TEXT("int32"))
	 .Property(TEXT("ErrorMsg"), &UEdGraphNode::ErrorMsg, TEXT("FString"))
	 .Property(TEXT("NodeComment"), &UEdGraphNode::NodeComment, TEXT("FString"))
	 .Property(TEXT("NodeGuid"), &UEdGraphNode::NodeGuid, TEXT("FGuid"));
}

IMPLEMENT_CLASS_DESCRIBED(UEdGraph)
void UEdGraph::StandInDescribeNative(FNativeClassDescription& D)
{
	UEdGraphSchema::StaticClass();
	UEdGraphNode::StaticClass();
	D.Property(TEXT("Schema"), &UEdGraph::Schema, TEXT("TSubclassOf<UEdGraphSchema>"))
	 .Property(TEXT("Nodes"), &UEdGraph::Nodes, TEXT("TArray<TObjectPtr<UEdGraphNode>>"))
	 .Property(TEXT("bEditable"), &UEdGraph::bEditable, TEXT("bool"))
	 .Property(TEXT("bAllowDeletion"), &UEdGraph::bAllowDeletion, TEXT("bool"))
	 .Property(TEXT("bAllowRenaming"), &UEdGraph::bAllowRenaming, TEXT("bool"))
	 .Property(TEXT("SubGraphs"), &UEdGraph::SubGraphs, TEXT("TArray<TObjectPtr<UEdGraph>>"))
	 .Property(TEXT("GraphGuid"), &UEdGraph::GraphGuid, TEXT("FGuid"))
	 .Property(TEXT("InterfaceGuid"), &UEdGraph::InterfaceGuid, TEXT("FGuid"));
}

IMPLEMENT_CLASS(UEdGraphSchema)

IMPLEMENT_CLASS_DESCRIBED(UBlueprintCore)
void UBlueprintCore::StandInDescribeNative(FNativeClassDescription& D)
{
	D.Property(TEXT("SkeletonGeneratedClass"), &UBlueprintCore::SkeletonGeneratedClass, TEXT("TSubclassOf<UObject>"), CPF_Transient)
	 .Property(TEXT("GeneratedClass"), &UBlueprintCore::GeneratedClass, TEXT("TSubclassOf<UObject>"), CPF_Transient)
	 .Property(TEXT("BlueprintGuid"), &UBlueprintCore::BlueprintGuid, TEXT("FGuid"));
}

IMPLEMENT_CLASS_DESCRIBED(UBlueprint)
void UBlueprint::StandInDescribeNative(FNativeClassDescription& D)
{
	UEdGraph::StaticClass();
	FBPVariableDescription::StaticStruct();
	FBPInterfaceDescription::StaticStruct();
	USimpleConstructionScript::StaticClass();
	UInheritableComponentHandler::StaticClass();
	D.Property(TEXT("ParentClass"), &UBlueprint::ParentClass, TEXT("TSubclassOf<UObject>"))
	 .Property(TEXT("Status"), &UBlueprint::Status, TEXT("TEnumAsByte<EBlueprintStatus>"), CPF_Transient)
	 .Property(TEXT("BlueprintType"), &UBlueprint::BlueprintType, TEXT("TEnumAsByte<EBlueprintType>"))
	 .Property(TEXT("BlueprintDescription"), &UBlueprint::BlueprintDescription, TEXT("FString"))
	 .Property(TEXT("BlueprintCategory"), &UBlueprint::BlueprintCategory, TEXT("FString"))
	 .Property(TEXT("BlueprintDisplayName"), &UBlueprint::BlueprintDisplayName, TEXT("FString"))
	 .Property(TEXT("NewVariables"), &UBlueprint::NewVariables, TEXT("TArray<FBPVariableDescription>"))
	 .Property(TEXT("UbergraphPages"), &UBlueprint::UbergraphPages, TEXT("TArray<TObjectPtr<UEdGraph>>"))
	 .Property(TEXT("FunctionGraphs"), &UBlueprint::FunctionGraphs, TEXT("TArray<TObjectPtr<UEdGraph>>"))
	 .Property(TEXT("DelegateSignatureGraphs"), &UBlueprint::DelegateSignatureGraphs, TEXT("TArray<TObjectPtr<UEdGraph>>"))
	 .Property(TEXT("MacroGraphs"), &UBlueprint::MacroGraphs, TEXT("TArray<TObjectPtr<UEdGraph>>"))
	 .Property(TEXT("IntermediateGeneratedGraphs"), &UBlueprint::IntermediateGeneratedGraphs, TEXT("TArray<TObjectPtr<UEdGraph>>"), CPF_Transient)
	 .Property(TEXT("EventGraphs"), &UBlueprint::EventGraphs, TEXT("TArray<TObjectPtr<UEdGraph>>"))
	 .Property(TEXT("ImplementedInterfaces"), &UBlueprint::ImplementedInterfaces, TEXT("TArray<FBPInterfaceDescription>"))
	 .Property(TEXT("SimpleConstructionScript"), &UBlueprint::SimpleConstructionScript, TEXT("TObjectPtr<USimpleConstructionScript>"))
	 .Property(TEXT("InheritableComponentHandler"), &UBlueprint::InheritableComponentHandler, TEXT("TObjectPtr<UInheritableComponentHandler>"));
}

IMPLEMENT_CLASS_DESCRIBED(UAnimBlueprint)
void UAnimBlueprint::StandInDescribeNative(FNativeClassDescription& D)
{
	USkeleton::StaticClass();
	D.Property(TEXT("TargetSkeleton"), &UAnimBlueprint::TargetSkeleton, TEXT("TObjectPtr<USkeleton>"))
	 .Property(TEXT("bIsTemplate"), &UAnimBlueprint::bIsTemplate, TEXT("bool"));
}

IMPLEMENT_CLASS(UBlueprintGeneratedClass)

IMPLEMENT_CLASS_DESCRIBED(USCS_Node)
void USCS_Node::StandInDescribeNative(FNativeClassDescription& D)
{
	D.Property(TEXT("ComponentClass"), &USCS_Node::ComponentClass, TEXT("TObjectPtr<UClass>"))
	 .Property(TEXT("ComponentTemplate"), &USCS_Node::ComponentTemplate, TEXT("TObjectPtr<UObject>"))
	 .Property(TEXT("AttachToName"), &USCS_Node::AttachToName, TEXT("FName"))
	 .Property(TEXT("ParentComponentOrVariableName"), &USCS_Node::ParentComponentOrVariableName, TEXT("FName"))
	 .Property(TEXT("ParentComponentOwnerClassName"), &USCS_Node::ParentComponentOwnerClassName, TEXT("FName"))
	 .Property(TEXT("bIsParentComponentNative"), &USCS_Node::bIsParentComponentNative, TEXT("bool"))
	 .Property(TEXT("ChildNodes"), &USCS_Node::ChildNodes, TEXT("TArray<TObjectPtr<USCS_Node>>"))
	 .Property(TEXT("VariableGuid"), &USCS_Node::VariableGuid, TEXT("FGuid"))
	 .Property(TEXT("InternalVariableName"), &USCS_Node::InternalVariableName, TEXT("FName"));
}

IMPLEMENT_CLASS_DESCRIBED(USimpleConstructionScript)
void USimpleConstructionScript::StandInDescribeNative(FNativeClassDescription& D)
{
	USCS_Node::StaticClass();
	D.Property(TEXT("RootNodes"), &USimpleConstructionScript::RootNodes, TEXT("TArray<TObjectPtr<USCS_Node>>"))
	 .Property(TEXT("AllNodes"), &USimpleConstructionScript::AllNodes, TEXT("TArray<TObjectPtr<USCS_Node>>"))
	 .Property(TEXT("DefaultSceneRootNode"), &USimpleConstructionScript::DefaultSceneRootNode, TEXT("TObjectPtr<USCS_Node>"));
}

IMPLEMENT_CLASS_DESCRIBED(UInheritableComponentHandler)
void UInheritableComponentHandler::StandInDescribeNative(FNativeClassDescription& D)
{
	FComponentOverrideRecord::StaticStruct();
	D.Property(TEXT("Records"), &UInheritableComponentHandler::Records, TEXT("TArray<FComponentOverrideRecord>"));
}

// manage_components: one batch of changes to an Actor Blueprint's component tree and component templates, in one
// undo step, compiled and saved once after the batch; and the component-template lookups other tools share.
//
// Components come from three places: the Blueprint's own construction script, a parent Blueprint's construction
// script (edited through the child's override template), and the native parent class (components held by the
// class default object). Reading never creates an override template; writing does.
#include "BlueprintStructure/OrvaneAIBlueprintStructureTools.h"

#include "Animation/AnimBlueprint.h"
#include "Animation/AnimBlueprintGeneratedClass.h"
#include "Animation/AnimInstance.h"
#include "Animation/AnimationAsset.h"
#include "Animation/Skeleton.h"
#include "Dom/JsonValue.h"
#include "Engine/Blueprint.h"
#include "Engine/BlueprintGeneratedClass.h"
#include "Engine/CollisionProfile.h"
#include "Engine/InheritableComponentHandler.h"
#include "Engine/SCS_Node.h"
#include "Engine/SimpleConstructionScript.h"
#include "HttpServerRequest.h"
#include "Kismet2/BlueprintEditorUtils.h"
#include "Materials/Material.h"
#include "Materials/MaterialInterface.h"
#include "Kismet2/CompilerResultsLog.h"
#include "Kismet2/KismetEditorUtilities.h"
#include "Misc/FeedbackContext.h"
#include "BlueprintText/OrvaneAIBlueprintTools.h"
#include "Module/OrvaneAIModule.h"
#include "Common/OrvaneAIRequestValues.h"
#include "Common/OrvaneAIUtils.h"
#include "ScopedTransaction.h"
#include "UObject/Class.h"
#include "UObject/PropertyPortFlags.h"
#include "UObject/UnrealType.h"
#include "UObject/UObjectGlobals.h"

// Turns a JSON list of named operations into edits of a Blueprint's construction-script nodes and
// component templates. The request handler finds the Blueprint and hands the list to the batch
// runner, which calls back for each entry; the action name is looked up in a table whose functions
// share one signature. Functions that read or change a component's values first resolve its name
// to a template object, then reach its members by name through reflection. Each operation reports
// into its own result object. No state is kept between calls beyond constant tables, and template
// pointers are borrowed for the length of one operation.
#define LOCTEXT_NAMESPACE "OrvaneAI"

using OrvaneAIStructureBatch::Fail;
using OrvaneAIStructureBatch::ReadString;

namespace
{
	// Finds the class by its reflected name, which carries no U prefix: "ActorComponent" becomes
	// /Script/Engine.ActorComponent. It searches loaded objects only and loads nothing, so a
	// misspelt name gives null, which callers have to check.
	UClass* EngineClass(const TCHAR* Name)
	{
		return FindObject<UClass>(nullptr, *FString::Printf(TEXT("/Script/Engine.%s"), Name));
	}

	// Derived classes count too, so a skeletal mesh component also passes for
	// "SkinnedMeshComponent" and "PrimitiveComponent". A null object or an unknown class name
	// gives false, so callers can pass a lookup result straight in.
	bool IsOfEngineClass(const UObject* Object, const TCHAR* ClassName)
	{
		const UClass* Class = EngineClass(ClassName);
		return Object && Class && Object->IsA(Class);
	}

	// True for ActorComponent itself and everything derived from it. Null gives false, which lets
	// callers pass the class of a property without testing it first.
	bool IsComponentClass(const UClass* Class)
	{
		const UClass* ActorComponent = EngineClass(TEXT("ActorComponent"));
		return Class && ActorComponent && Class->IsChildOf(ActorComponent);
	}

	// Reads an object reference by member name. A null object, a missing member and a member that
	// holds no object reference all give null, so calls can be chained: the mesh read from a
	// template can be passed on to read its skeleton even when there is no mesh.
	UObject* ReadObjectMember(const UObject* Object, const TCHAR* Member)
	{
		const FObjectPropertyBase* Property = Object ? CastField<FObjectPropertyBase>(Object->GetClass()->FindPropertyByName(FName(Member))) : nullptr;
		return Property ? Property->GetObjectPropertyValue_InContainer(Object) : nullptr;
	}

	FString PathOrEmpty(const UObject* Object)
	{
		return Object ? Object->GetPathName() : FString();
	}
}

// Looks through all nodes of this one script, children as well as roots, and returns the first
// match. Nodes of parent Blueprints are not seen here; ResolveInheritedTemplate calls this once
// per ancestor for those. A null script is accepted because a Blueprint need not have one.
USCS_Node* FindSCSNodeByName(const USimpleConstructionScript* Script, const FString& Name)
{
	if (!Script) { return nullptr; }
	for (USCS_Node* Node : Script->GetAllNodes())
	{
		if (Node && Node->GetVariableName().ToString().Equals(Name, ESearchCase::IgnoreCase)) { return Node; }
	}
	return nullptr;
}

namespace
{
	/** A parent Blueprint's node of that name, made editable in the child (an override) when asked to. */
	UObject* ResolveInheritedTemplate(UBlueprint* Blueprint, const FString& Name, FString& OutSource, bool bCreateOverride, bool& bOutFound)
	{
		bOutFound = false;
		// Climbs from the direct parent towards the native base, so the nearest ancestor with a
		// matching node wins. IsA is asked of the class object itself: it tells whether the class
		// was generated from a Blueprint, and the walk ends at the first native class. With a
		// child of B, which is a child of A, B is searched before A.
		for (UClass* Class = Blueprint->ParentClass.Get(); Class && Class->IsA(UBlueprintGeneratedClass::StaticClass()); Class = Class->GetSuperClass())
		{
			UBlueprint* Parent = Cast<UBlueprint>(Class->ClassGeneratedBy);
			USCS_Node* Node = Parent ? FindSCSNodeByName(Parent->SimpleConstructionScript, Name) : nullptr;
			if (!Node) { continue; }
			// Set before the override is looked up, so the caller can tell "found, but no template
			// could be produced" from "no such node" and does not go on to the native components
			// in the first case.
			bOutFound = true;
			// The handler stores this child's overrides of inherited components. With
			// bCreateOverride false the call may give null, meaning the child has no overrides at
			// all.
			UInheritableComponentHandler* Handler = Blueprint->GetInheritableComponentHandler(bCreateOverride);
			if (!Handler)
			{
				// A write must not go on without a handler: falling back to the node's template
				// here would hand the caller the parent Blueprint's own object to edit.
				if (bCreateOverride) { return nullptr; }
				OutSource = TEXT("inherited_blueprint");
				return Node->ComponentTemplate;
			}
			// Overrides are keyed by the parent's node rather than by the text the caller typed,
			// so the name only matters for finding the node.
			const FComponentKey Key(Node);
			UObject* Override = Handler->GetOverridenComponentTemplate(Key);
			// An existing override is reused, which keeps the values set on it earlier. A new one
			// is made only for writes, after the handler is recorded for undo.
			if (!Override && bCreateOverride)
			{
				Handler->Modify();
				Override = Handler->CreateOverridenComponentTemplate(Key);
			}
			OutSource = TEXT("inherited_blueprint");
			// For a read without an override, the values shown are those of the node in the
			// ancestor that declares the component.
			return Override ? Override : Node->ComponentTemplate.Get();
		}
		return nullptr;
	}

	// Tries two names for the same kind of object: the name of the default subobject, then the
	// name of the member variable pointing to it. The two can differ. On a Character,
	// "CharacterMesh0" is the subobject and is found by the first lookup, while "Mesh" is the
	// variable and is found by the second.
	UObject* ResolveNativeTemplate(UBlueprint* Blueprint, const FString& Name, FString& OutSource)
	{
		UClass* Generated = Blueprint->GeneratedClass.Get();
		// Passing true creates the class default object if it does not exist yet. A Blueprint
		// without a generated class has no defaults to search and gives null.
		UObject* Defaults = Generated ? Generated->GetDefaultObject(true) : nullptr;
		if (!Defaults) { return nullptr; }
		UObject* Subobject = Defaults->GetDefaultSubobjectByName(FName(*Name));
		// A default subobject need not be a component. One that is not is passed over, and the
		// search goes on with the member variables.
		if (Subobject && IsComponentClass(Subobject->GetClass()))
		{
			OutSource = TEXT("native");
			return Subobject;
		}
		// The iteration includes members inherited from parent classes, so components declared by
		// a native ancestor are reached through the Blueprint's own generated class.
		for (TFieldIterator<FObjectProperty> It(Generated); It; ++It)
		{
			const FObjectProperty* Property = *It;
			if (!IsComponentClass(Property->PropertyClass) || !Property->GetName().Equals(Name, ESearchCase::IgnoreCase)) { continue; }
			UObject* Held = Property->GetObjectPropertyValue_InContainer(Defaults);
			// The variable may be declared as a component type and still be empty in the defaults;
			// then the search continues rather than returning null as a match.
			if (Held && IsComponentClass(Held->GetClass()))
			{
				OutSource = TEXT("native");
				return Held;
			}
		}
		return nullptr;
	}
}

// Searches the Blueprint's own nodes, then those of parent Blueprints, then the class defaults,
// and stops at the first place that knows the name. The order decides which object an edit lands
// on when a name occurs in more than one place. OutSource is cleared first, so text from an
// earlier call cannot survive a miss.
UObject* ResolveComponentTemplate(UBlueprint* Blueprint, const FString& ComponentName, FString& OutSource, bool bCreateOverride)
{
	OutSource.Reset();
	if (!Blueprint) { return nullptr; }
	if (USCS_Node* Own = FindSCSNodeByName(Blueprint->SimpleConstructionScript, ComponentName))
	{
		OutSource = TEXT("scs");
		return Own->ComponentTemplate;
	}
	bool bInheritedFound = false;
	UObject* Inherited = ResolveInheritedTemplate(Blueprint, ComponentName, OutSource, bCreateOverride, bInheritedFound);
	// Tests the flag and not the pointer, because an inherited component can be found while its
	// template is null.
	if (bInheritedFound) { return Inherited; }
	return ResolveNativeTemplate(Blueprint, ComponentName, OutSource);
}

// The IsA test asks what kind of class object this is, not what it derives from. A native
// anim-instance class therefore gives an empty path, and EmitSkinnedMeshAnimInfo then falls back
// to the path of the class.
FString AnimBlueprintPathFromGeneratedClass(const UClass* Class)
{
	if (!Class || !Class->IsA(UAnimBlueprintGeneratedClass::StaticClass())) { return FString(); }
	const UAnimBlueprint* AnimBlueprint = Cast<UAnimBlueprint>(Class->ClassGeneratedBy);
	return AnimBlueprint ? AnimBlueprint->GetPathName() : FString();
}

// Writes in two steps: mesh and skeleton for a skinned mesh component of any kind, then mode,
// class and asset for skeletal mesh components. Out must be valid; the check stops execution
// otherwise. Existing fields with the same names are overwritten.
void EmitSkinnedMeshAnimInfo(const UObject* Template, const TSharedPtr<FJsonObject>& Out)
{
	check(Out.IsValid());
	if (!IsOfEngineClass(Template, TEXT("SkinnedMeshComponent"))) { return; }
	const UObject* Mesh = ReadObjectMember(Template, TEXT("SkinnedAsset"));
	// Written even without a mesh, as an empty string, whereas "skeleton" below is left out when
	// there is none.
	Out->SetStringField(TEXT("skeletal_mesh"), PathOrEmpty(Mesh));
	if (const UObject* Skeleton = ReadObjectMember(Mesh, TEXT("Skeleton"))) { Out->SetStringField(TEXT("skeleton"), Skeleton->GetPathName()); }
	// The members read below belong to the skeletal mesh component, so other skinned mesh
	// components end here with the mesh fields only.
	if (!IsOfEngineClass(Template, TEXT("SkeletalMeshComponent"))) { return; }

	const FNumericProperty* ModeProperty = CastField<FNumericProperty>(Template->GetClass()->FindPropertyByName(FName(TEXT("AnimationMode"))));
	// The mode is stored as a number: 0 is the Animation Blueprint, 1 a single asset, 2 custom. A
	// missing member counts as 0, and a number other than 1 or 2 is also reported as
	// "AnimationBlueprint".
	const int64 Mode = ModeProperty ? ModeProperty->GetSignedIntPropertyValue_InContainer(Template) : 0;
	Out->SetStringField(TEXT("animation_mode"), Mode == 1 ? TEXT("AnimationSingleNode") : (Mode == 2 ? TEXT("AnimationCustomMode") : TEXT("AnimationBlueprint")));

	const UClass* AnimClass = Cast<UClass>(ReadObjectMember(Template, TEXT("AnimClass")));
	const UClass* AnimInstance = EngineClass(TEXT("AnimInstance"));
	if (AnimClass && AnimInstance && AnimClass->IsChildOf(AnimInstance))
	{
		// The raw name is that of the generated class, the other field the path a user would open.
		// For a Blueprint asset ABP_Hero these are "ABP_Hero_C" and the asset's object path.
		// SetAnimation accepts that path back as anim_class.
		Out->SetStringField(TEXT("anim_class_raw"), AnimClass->GetName());
		const FString BlueprintPath = AnimBlueprintPathFromGeneratedClass(AnimClass);
		Out->SetStringField(TEXT("anim_class"), BlueprintPath.IsEmpty() ? AnimClass->GetPathName() : BlueprintPath);
	}
	else
	{
		// An empty string says that no class is assigned; "anim_class_raw" is absent in that case.
		Out->SetStringField(TEXT("anim_class"), FString());
	}

	// AnimToPlay sits inside the AnimationData struct, so the value is reached in two steps: the
	// struct's address within the template, then the member's offset within the struct. The field
	// is left out when nothing is assigned.
	const FStructProperty* PlayData = CastField<FStructProperty>(Template->GetClass()->FindPropertyByName(FName(TEXT("AnimationData"))));
	const FObjectPropertyBase* ToPlay = PlayData && PlayData->Struct ? CastField<FObjectPropertyBase>(PlayData->Struct->FindPropertyByName(FName(TEXT("AnimToPlay")))) : nullptr;
	if (const UObject* Asset = ToPlay ? ToPlay->GetObjectPropertyValue_InContainer(PlayData->ContainerPtrToValuePtr<void>(Template)) : nullptr)
	{
		Out->SetStringField(TEXT("anim_to_play"), Asset->GetPathName());
	}
}

namespace
{
	// Takes one argument, the component name as the caller wrote it. The property and animation
	// actions share it.
	const TCHAR* const LongComponentNotFound = TEXT("Component not found: %s (searched this Blueprint's components, parent Blueprint components, and native C++ components)");

	// Counterpart of Fail. Actions call it once their work is done and then add the fields that
	// describe the outcome.
	bool Succeed(FJsonObject& Result)
	{
		Result.SetBoolField(TEXT("success"), true);
		return true;
	}

	/** Engine classes first (registered without their U prefix), then the plugin modules, then a full path. */
	UClass* FindComponentClass(const FString& Text)
	{
		// Order matters, since the first class found wins. "StaticMeshComponent" misses as
		// /Script/Engine.UStaticMeshComponent and is found by the second candidate,
		// /Script/Engine.StaticMeshComponent.
		TArray<FString> Candidates = { FString::Printf(TEXT("/Script/Engine.U%s"), *Text), FString::Printf(TEXT("/Script/Engine.%s"), *Text) };
		for (const TCHAR* Module : { TEXT("UMG"), TEXT("Niagara"), TEXT("Paper2D"), TEXT("AIModule") })
		{
			Candidates.Add(FString::Printf(TEXT("/Script/%s.U%s"), Module, *Text));
		}
		if (Text.Contains(TEXT("/"))) { Candidates.Add(Text); }
		for (const FString& Candidate : Candidates)
		{
			// Only classes already in memory are found; nothing is loaded. The false argument also
			// admits objects whose type derives from UClass, such as the generated class of a
			// loaded Blueprint component given by its full path.
			if (UClass* Found = Cast<UClass>(StaticFindObject(UClass::StaticClass(), nullptr, *Candidate, false))) { return Found; }
		}
		return nullptr;
	}

	// Container types come back in two parts, the outer type and its arguments, and both are
	// needed for a full name: an array of names gives "TArray" and "<FName>", joined to
	// "TArray<FName>".
	FString PropertyTypeText(const FProperty* Property)
	{
		FString Extended;
		const FString Type = Property->GetCPPType(&Extended, 0);
		return Type + Extended;
	}

	// Exports in the engine's text format. No default value is passed to compare against, so the
	// text is the full value and not just a difference.
	FString PropertyValueText(const FProperty* Property, UObject* Template)
	{
		FString Value;
		Property->ExportTextItem_Direct(Value, Property->ContainerPtrToValuePtr<void>(Template), nullptr, Template, PPF_None);
		return Value;
	}

	// Validates the class and the name before touching the script, then creates a node and places
	// it under the given parent, or at the root when no parent is named. The parent is looked up
	// among this Blueprint's own nodes only.
	bool AddComponent(const FJsonObject& Op, UBlueprint* Blueprint, FJsonObject& Result)
	{
		const FString ClassText = ReadString(Op, TEXT("class"));
		const FString Name = ReadString(Op, TEXT("name"));
		const FString ParentText = ReadString(Op, TEXT("parent"));
		if (ClassText.IsEmpty()) { return Fail(Result, TEXT("MISSING_FIELD"), TEXT("'class' field is required for add_component")); }
		UClass* Class = FindComponentClass(ClassText);
		if (!Class)
		{
			return Fail(Result, TEXT("COMPONENT_CLASS_NOT_FOUND"), FString::Printf(TEXT("Component class not found: %s"), *ClassText),
				{ TEXT("Use short names like 'StaticMeshComponent', 'BoxCollision', 'PointLightComponent', or full path '/Script/Engine.UStaticMeshComponent'") });
		}
		// FindComponentClass returns a class of any kind. "Actor", for example, is found and then
		// refused here, with a different code from a class that does not exist.
		if (!IsComponentClass(Class))
		{
			return Fail(Result, TEXT("NOT_A_COMPONENT_CLASS"), FString::Printf(TEXT("Class '%s' is not a component class (must inherit from UActorComponent)"), *ClassText));
		}
		// The name is optional. When one is given it must pass the component name rule, and
		// AcceptName has then already written the refusal into Result.
		if (!Name.IsEmpty() && !OrvaneAIStructureBatch::AcceptName(Name, TEXT("name"), OrvaneAINames::ENameKind::Component, Result)) { return false; }
		USimpleConstructionScript* Script = Blueprint->SimpleConstructionScript;
		// Records the script for undo before the new node changes it.
		Script->Modify();
		// NAME_None leaves the choice of a name to the engine.
		USCS_Node* Node = Script->CreateNode(Class, Name.IsEmpty() ? NAME_None : FName(*Name));
		if (!Node) { return Fail(Result, TEXT("CREATE_FAILED"), FString::Printf(TEXT("Failed to create SCS node for class '%s'"), *ClassText)); }
		if (!ParentText.IsEmpty())
		{
			USCS_Node* Parent = FindSCSNodeByName(Script, ParentText);
			if (!Parent) { return Fail(Result, TEXT("COMPONENT_NOT_FOUND"), FString::Printf(TEXT("Parent component not found: %s"), *ParentText)); }
			Parent->Modify();
			// True also enters the node in the script's list of all nodes, which FindSCSNodeByName
			// searches. A later operation in the same batch can therefore find the new component
			// by name.
			Parent->AddChildNode(Node, true);
		}
		else
		{
			Script->AddNode(Node);
		}
		Succeed(Result);
		// Reports the name read back from the node, since the caller may have given none. Later
		// operations should refer to the component by this name.
		Result.SetStringField(TEXT("component"), Node->GetVariableName().ToString());
		Result.SetStringField(TEXT("class"), Class->GetName());
		return true;
	}

	// Works on this Blueprint's own nodes only. A component inherited from a parent Blueprint or
	// from native code is reported as not found, even though the property actions can reach it.
	bool RemoveComponent(const FJsonObject& Op, UBlueprint* Blueprint, FJsonObject& Result)
	{
		const FString Name = ReadString(Op, TEXT("name"));
		if (Name.IsEmpty()) { return Fail(Result, TEXT("MISSING_FIELD"), TEXT("'name' field is required for remove_component")); }
		USimpleConstructionScript* Script = Blueprint->SimpleConstructionScript;
		USCS_Node* Node = FindSCSNodeByName(Script, Name);
		if (!Node) { return Fail(Result, TEXT("COMPONENT_NOT_FOUND"), FString::Printf(TEXT("Component not found: %s"), *Name)); }
		Script->Modify();
		// The parent's list of children changes as well, so it is recorded for undo along with the
		// script. A root node has no parent to record.
		if (USCS_Node* Parent = Script->FindParentNode(Node)) { Parent->Modify(); }
		// Children survive the removal and move up. With A over B over C, removing B leaves C
		// under A.
		Script->RemoveNodeAndPromoteChildren(Node);
		Succeed(Result);
		Result.SetStringField(TEXT("component"), Name);
		return true;
	}

	// Finds and checks everything that could refuse the move, then detaches the node and attaches
	// it again. An empty new_parent means the root. Both the node and its new parent must belong
	// to this Blueprint's own script.
	bool ReparentComponent(const FJsonObject& Op, UBlueprint* Blueprint, FJsonObject& Result)
	{
		const FString Name = ReadString(Op, TEXT("name"));
		const FString NewParentText = ReadString(Op, TEXT("new_parent"));
		if (Name.IsEmpty()) { return Fail(Result, TEXT("MISSING_FIELD"), TEXT("'name' field is required for reparent_component")); }
		USimpleConstructionScript* Script = Blueprint->SimpleConstructionScript;
		USCS_Node* Node = FindSCSNodeByName(Script, Name);
		if (!Node) { return Fail(Result, TEXT("COMPONENT_NOT_FOUND"), FString::Printf(TEXT("Component not found: %s"), *Name)); }
		// Null has two meanings from here on: the caller asked for the root, or the named parent
		// does not exist. They are told apart after the node has been detached, by looking at the
		// text again.
		USCS_Node* NewParent = NewParentText.IsEmpty() ? nullptr : FindSCSNodeByName(Script, NewParentText);
		// A node cannot go under itself or its own subtree: that would cut the subtree off the tree.
		if (NewParent && (NewParent == Node || NewParent->IsChildOf(Node)))
		{
			return Fail(Result, TEXT("INVALID_PARENT"), FString::Printf(TEXT("Cannot move '%s' under '%s': the new parent is the component itself or one of its children"), *Name, *NewParentText));
		}
		Script->Modify();
		// A node with a parent sits in that parent's list of children; one without sits among the
		// script's roots. Each case needs its own way of detaching.
		if (USCS_Node* OldParent = Script->FindParentNode(Node))
		{
			OldParent->Modify();
			// False keeps the node in the script's list of all nodes, since it is only being moved
			// and not deleted.
			OldParent->RemoveChildNode(Node, false);
		}
		else
		{
			// False holds back the check of the scene roots, because the tree is only complete
			// again once the node has been attached below.
			Script->RemoveNode(Node, false);
		}
		// Both null cases put the node at the root, since a detached node must end up somewhere in
		// the tree. For an unknown parent the operation is still reported as failed, and the
		// message says that the node is now a root.
		if (NewParentText.IsEmpty() || !NewParent)
		{
			Script->AddNode(Node);
			if (!NewParentText.IsEmpty())
			{
				return Fail(Result, TEXT("COMPONENT_NOT_FOUND"), FString::Printf(TEXT("New parent component not found: %s (node re-added as root)"), *NewParentText));
			}
			Succeed(Result);
			Result.SetStringField(TEXT("component"), Name);
			Result.SetStringField(TEXT("new_parent"), TEXT("(root)"));
			return true;
		}
		NewParent->Modify();
		NewParent->AddChildNode(Node, false);
		Succeed(Result);
		Result.SetStringField(TEXT("component"), Name);
		Result.SetStringField(TEXT("new_parent"), NewParentText);
		return true;
	}

	// Lists the properties whose values differ from the template's archetype, the object it takes
	// its defaults from. Each entry holds name, type and exported value, all as text.
	TArray<TSharedPtr<FJsonValue>> ModifiedProperties(UObject* Template)
	{
		TArray<TSharedPtr<FJsonValue>> Entries;
		const UObject* Archetype = Template->GetArchetype();
		// Comparing in place reads both objects at the same property offsets, which is only valid
		// when they have the same class. Without such an archetype, every property that passes the
		// flag filter is listed.
		const bool bCompare = Archetype && Archetype->GetClass() == Template->GetClass();
		for (TFieldIterator<FProperty> It(Template->GetClass()); It; ++It)
		{
			const FProperty* Property = *It;
			// Values that are not saved, not copied on duplication or deprecated say nothing about
			// how the component was set up, so they are left out whether or not they differ.
			if (Property->HasAnyPropertyFlags(CPF_Transient | CPF_DuplicateTransient | CPF_Deprecated)) { continue; }
			if (bCompare && Property->Identical_InContainer(Template, Archetype, 0, PPF_None)) { continue; }
			const TSharedRef<FJsonObject> Entry = MakeShared<FJsonObject>();
			Entry->SetStringField(TEXT("property"), Property->GetName());
			Entry->SetStringField(TEXT("type"), PropertyTypeText(Property));
			Entry->SetStringField(TEXT("value"), PropertyValueText(Property, Template));
			Entries.Add(MakeShared<FJsonValueObject>(Entry));
		}
		return Entries;
	}

	// Has two forms: with "property" it returns that one value, whether or not it was changed;
	// without it, the list of modified values and, for skinned meshes, the animation setup. The
	// template is resolved without creating an override, so reading leaves the child Blueprint as
	// it was.
	bool GetComponentProperty(const FJsonObject& Op, UBlueprint* Blueprint, FJsonObject& Result)
	{
		const FString Name = ReadString(Op, TEXT("name"));
		const FString PropertyName = ReadString(Op, TEXT("property"));
		if (Name.IsEmpty()) { return Fail(Result, TEXT("MISSING_FIELD"), TEXT("'name' field is required for get_component_property")); }
		FString Source;
		UObject* Template = ResolveComponentTemplate(Blueprint, Name, Source, false);
		if (!Template) { return Fail(Result, TEXT("COMPONENT_NOT_FOUND"), FString::Printf(LongComponentNotFound, *Name)); }
		UClass* Class = Template->GetClass();
		if (!PropertyName.IsEmpty())
		{
			// Finds members of the component class and its parents by plain name. A path into a
			// struct, such as RelativeLocation.X, is not a property name and is reported as not
			// found.
			const FProperty* Property = Class->FindPropertyByName(FName(*PropertyName));
			if (!Property)
			{
				return Fail(Result, TEXT("PROPERTY_NOT_FOUND"), FString::Printf(TEXT("Property '%s' not found on component '%s' (class: %s)"), *PropertyName, *Name, *Class->GetName()),
					{ TEXT("Use the C++ property name (e.g. StaticMesh, OverrideMaterials, RelativeLocation, bVisible). get_component_property without 'property' lists the template's modified values.") });
			}
			Succeed(Result);
			Result.SetStringField(TEXT("component"), Name);
			Result.SetStringField(TEXT("property"), PropertyName);
			Result.SetStringField(TEXT("type"), PropertyTypeText(Property));
			Result.SetStringField(TEXT("value"), PropertyValueText(Property, Template));
			// Tells the caller where the value lives: "scs", "inherited_blueprint" or "native".
			Result.SetStringField(TEXT("template_source"), Source);
			return true;
		}
		Succeed(Result);
		Result.SetStringField(TEXT("component"), Name);
		Result.SetStringField(TEXT("class"), Class->GetName());
		Result.SetStringField(TEXT("template_source"), Source);
		Result.SetArrayField(TEXT("modified_properties"), ModifiedProperties(Template));
		if (IsOfEngineClass(Template, TEXT("SkinnedMeshComponent")))
		{
			const TSharedPtr<FJsonObject> Animation = MakeShared<FJsonObject>();
			EmitSkinnedMeshAnimInfo(Template, Animation);
			Result.SetObjectField(TEXT("animation"), Animation);
		}
		Result.SetStringField(TEXT("note"), TEXT("Only values differing from the component class defaults are listed; pass 'property' to read any specific one (inspect_class on the component class lists all names). For skeletal mesh components, the 'animation' object holds mode/anim_class/skeleton."));
		return true;
	}

	// Parses the text into the property's memory inside the template. For a component inherited
	// from a parent Blueprint, the lookup creates the child's override first, so the value belongs
	// to this child and not to the parent.
	bool SetComponentProperty(const FJsonObject& Op, UBlueprint* Blueprint, FJsonObject& Result)
	{
		const FString Name = ReadString(Op, TEXT("name"));
		const FString PropertyName = ReadString(Op, TEXT("property"));
		const FString Value = ReadString(Op, TEXT("value"));
		if (Name.IsEmpty() || PropertyName.IsEmpty())
		{
			return Fail(Result, TEXT("MISSING_FIELD"), TEXT("'name' and 'property' fields are required for set_component_property"));
		}
		FString Source;
		UObject* Template = ResolveComponentTemplate(Blueprint, Name, Source, true);
		if (!Template) { return Fail(Result, TEXT("COMPONENT_NOT_FOUND"), FString::Printf(LongComponentNotFound, *Name)); }
		UClass* Class = Template->GetClass();
		int32 Bracket = INDEX_NONE;
		// Catches the "Name[index]" form to answer with a usable alternative.
		// "OverrideMaterials[2]" splits into the base "OverrideMaterials" and the remainder "2]",
		// from which Atoi reads 2, and the suggestion names slot 2.
		if (PropertyName.FindChar(TEXT('['), Bracket))
		{
			const FString Base = PropertyName.Left(Bracket);
			// The special answer is given only if the part before the bracket is a real property.
			// Otherwise the whole text goes on to the ordinary lookup and is reported as not
			// found.
			if (Class->FindPropertyByName(FName(*Base)))
			{
				const int32 Index = FCString::Atoi(*PropertyName.Mid(Bracket + 1));
				const FString Suggestion = Base.Equals(TEXT("OverrideMaterials"), ESearchCase::IgnoreCase)
					? FString::Printf(TEXT("Use the set_material action for material slots: {\"action\":\"set_material\",\"name\":\"%s\",\"material\":\"/Game/...\",\"index\":%d}"), *Name, Index)
					: FString::Printf(TEXT("Set the whole array instead: property='%s', value='(elem0,elem1,...)' in UE text format"), *Base);
				return Fail(Result, TEXT("ARRAY_INDEX_UNSUPPORTED"), FString::Printf(TEXT("Reflection can't target one element of '%s' \u2014 indexed property access is not supported"), *Base), { Suggestion });
			}
		}
		const FProperty* Property = Class->FindPropertyByName(FName(*PropertyName));
		if (!Property)
		{
			return Fail(Result, TEXT("PROPERTY_NOT_FOUND"), FString::Printf(TEXT("Property '%s' not found on component '%s' (class: %s)"), *PropertyName, *Name, *Class->GetName()));
		}
		// Comes after the lookup, so a component without this member gets PROPERTY_NOT_FOUND and
		// is not sent to set_material, which could not help it.
		if (PropertyName.Equals(TEXT("OverrideMaterials"), ESearchCase::IgnoreCase))
		{
			return Fail(Result, TEXT("USE_SET_MATERIAL"), TEXT("OverrideMaterials can't be set via generic reflection"),
				{ FString::Printf(TEXT("Use the set_material action once per slot: {\"action\":\"set_material\",\"name\":\"%s\",\"material\":\"/Game/...\",\"index\":0}"), *Name) });
		}
		// Has to come before the import, which is given the address of the live value: undo needs
		// the state from before the change.
		Template->Modify();
		FString Problem;
		if (!OrvaneAIRequestValues::ImportWholeText(Property, Value, Property->ContainerPtrToValuePtr<void>(Template), Template, Problem))
		{
			const FString Message = FString::Printf(TEXT("Failed to parse value '%s' for property '%s'"), *Value, *PropertyName);
			// The parser's own explanation is added after the general message when it gave one.
			return Fail(Result, TEXT("INVALID_VALUE"), Problem.IsEmpty() ? Message : FString::Printf(TEXT("%s: %s"), *Message, *Problem));
		}
		Succeed(Result);
		Result.SetStringField(TEXT("component"), Name);
		Result.SetStringField(TEXT("property"), PropertyName);
		Result.SetStringField(TEXT("template_source"), Source);
		return true;
	}

	// ---------------------------------------------------------------------------------------------
	// Collision

	/** The optional prefix is removed (any case) before the word is compared. */
	FString WithoutPrefix(const FString& Text, const TCHAR* Prefix)
	{
		// Cuts by the prefix's length: with "ECC_", the text "ECC_Pawn" becomes "Pawn", and plain
		// "Pawn" stays as it is. Both spellings then match the same table row.
		return Text.StartsWith(Prefix, ESearchCase::IgnoreCase) ? Text.RightChop(FCString::Strlen(Prefix)) : Text;
	}

	// Compares whole words, ignoring case, and returns the number of the first matching row.
	// OutValue is left untouched when nothing matches, so callers must test the result before
	// using it.
	bool ParseFromTable(const FString& Text, const TCHAR* Prefix, const TArray<TPair<const TCHAR*, uint8>>& Table, uint8& OutValue)
	{
		const FString Word = WithoutPrefix(Text, Prefix);
		for (const TPair<const TCHAR*, uint8>& Row : Table)
		{
			if (Word.Equals(Row.Key, ESearchCase::IgnoreCase))
			{
				OutValue = Row.Value;
				return true;
			}
		}
		return false;
	}

	bool ParseCollisionEnabled(const FString& Text, uint8& Out)
	{
		// The numbers are the engine's ECollisionEnabled values, written as they are into the body
		// instance. "ECollisionEnabled::QueryOnly" and "queryonly" both give 1.
		static const TArray<TPair<const TCHAR*, uint8>> Table = { { TEXT("NoCollision"), 0 }, { TEXT("QueryOnly"), 1 }, { TEXT("PhysicsOnly"), 2 }, { TEXT("QueryAndPhysics"), 3 } };
		return ParseFromTable(Text, TEXT("ECollisionEnabled::"), Table, Out);
	}

	bool ParseCollisionChannel(const FString& Text, uint8& Out)
	{
		// Numbers follow the engine's channel order, and SetResponse uses them as indexes into its
		// own list of names; the two lists have to stay in step. Channels outside these eight,
		// including those a project defines itself, are refused.
		static const TArray<TPair<const TCHAR*, uint8>> Table = { { TEXT("worldstatic"), 0 }, { TEXT("worlddynamic"), 1 }, { TEXT("pawn"), 2 }, { TEXT("visibility"), 3 },
			{ TEXT("camera"), 4 }, { TEXT("physicsbody"), 5 }, { TEXT("vehicle"), 6 }, { TEXT("destructible"), 7 } };
		return ParseFromTable(Text.ToLower(), TEXT("ECC_"), Table, Out);
	}

	bool ParseCollisionResponse(const FString& Text, uint8& Out)
	{
		// The engine's response values: Ignore 0, Overlap 1, Block 2. They rise with the strength
		// of the response, not in the order of the rows.
		static const TArray<TPair<const TCHAR*, uint8>> Table = { { TEXT("Block"), 2 }, { TEXT("Overlap"), 1 }, { TEXT("Ignore"), 0 } };
		return ParseFromTable(Text, TEXT("ECR_"), Table, Out);
	}

	/**
	 * A primitive component's collision state (its body instance), written member by member: profile name,
	 * collision-enabled state, object type and the response to each engine channel.
	 */
	struct FCollisionState
	{
		// The struct's type and the address of its value inside the template. Both are null until
		// Bind returns true, and the setters use Body without testing it, so Bind must succeed
		// first. The address is borrowed and holds only while the template lives.
		const UStruct* Body = nullptr;
		void* BodyValue = nullptr;

		// Finds the BodyInstance member on the template's class. False means the component keeps
		// no such struct; the caller then refuses the operation.
		bool Bind(UObject* Template)
		{
			const FStructProperty* Property = CastField<FStructProperty>(Template->GetClass()->FindPropertyByName(FName(TEXT("BodyInstance"))));
			if (!Property || !Property->Struct) { return false; }
			Body = Property->Struct;
			BodyValue = Property->ContainerPtrToValuePtr<void>(Template);
			return true;
		}

		// Sets a small enum or number by member name. A null owner, a missing member or one that
		// is not numeric leaves the container unchanged and reports nothing.
		void SetByte(const UStruct* Owner, void* Container, const TCHAR* Member, uint8 Value) const
		{
			if (const FNumericProperty* Property = Owner ? CastField<FNumericProperty>(Owner->FindPropertyByName(FName(Member))) : nullptr)
			{
				Property->SetIntPropertyValue_InContainer(Container, int64(Value));
			}
		}

		// The profile is kept as a name. It is not checked here; SetCollision refuses unknown
		// names before calling this.
		void SetProfile(const FString& Profile) const
		{
			if (const FNameProperty* Property = CastField<FNameProperty>(Body->FindPropertyByName(FName(TEXT("CollisionProfileName")))))
			{
				Property->SetPropertyValue_InContainer(BodyValue, FName(*Profile));
			}
		}

		void SetEnabled(uint8 Value) const { SetByte(Body, BodyValue, TEXT("CollisionEnabled"), Value); }
		void SetObjectType(uint8 Value) const { SetByte(Body, BodyValue, TEXT("ObjectType"), Value); }

		// Follows the path CollisionResponses, ResponseToChannels and then one member per channel.
		// Channel 2 with response 1 sets the member "Pawn" to Overlap. A channel number of 8 or
		// more has no name in the list and is ignored.
		void SetResponse(uint8 Channel, uint8 Response) const
		{
			static const TCHAR* const Channels[] = { TEXT("WorldStatic"), TEXT("WorldDynamic"), TEXT("Pawn"), TEXT("Visibility"), TEXT("Camera"), TEXT("PhysicsBody"), TEXT("Vehicle"), TEXT("Destructible") };
			const FStructProperty* Responses = CastField<FStructProperty>(Body->FindPropertyByName(FName(TEXT("CollisionResponses"))));
			const FStructProperty* Container = Responses && Responses->Struct ? CastField<FStructProperty>(Responses->Struct->FindPropertyByName(FName(TEXT("ResponseToChannels")))) : nullptr;
			if (!Container || Channel >= UE_ARRAY_COUNT(Channels)) { return; }
			// Two nested structs mean two address steps: the response container inside the body
			// instance, then the channel struct inside that container.
			SetByte(Container->Struct, Container->ContainerPtrToValuePtr<void>(Responses->ContainerPtrToValuePtr<void>(BodyValue)), Channels[Channel], Response);
		}
	};

	/** Whether the project has a collision preset of that name (letter case ignored, as names compare); "Custom" is always one. */
	bool IsKnownCollisionProfile(const FString& Profile, TArray<FString>& OutSomeNames)
	{
		// Accepted before the list of presets is read, so it does not depend on that list
		// containing it.
		if (FName(*Profile) == UCollisionProfile::CustomCollisionProfileName) { return true; }
		TArray<TSharedPtr<FName>> Names;
		UCollisionProfile::GetProfileNames(Names);
		for (const TSharedPtr<FName>& Name : Names)
		{
			if (Name.IsValid() && *Name == FName(*Profile)) { return true; }
			// Collects at most eight names as examples for the error message. They are gathered on
			// the way to a match, so the list means something only when the function returns
			// false.
			if (Name.IsValid() && OutSomeNames.Num() < 8) { OutSomeNames.Add(Name->ToString()); }
		}
		return false;
	}

	// A missing value, or one that has no text form, becomes an empty string. The response parser
	// then refuses it, and it turns up in the warning.
	FString JsonValueText(const TSharedPtr<FJsonValue>& Value)
	{
		FString Text;
		if (Value.IsValid()) { Value->TryGetString(Text); }
		return Text;
	}

	// Applies each setting that can be understood and collects the rest in a warning, so one bad
	// entry does not block the others. An unknown profile is the exception: it fails the operation
	// before anything is written. If no setting could be applied, the operation fails with the
	// collected warning as its message.
	bool SetCollision(const FJsonObject& Op, UBlueprint* Blueprint, FJsonObject& Result)
	{
		const FString Name = ReadString(Op, TEXT("name"));
		FString Source;
		UObject* Template = Name.IsEmpty() ? nullptr : ResolveComponentTemplate(Blueprint, Name, Source, true);
		if (Name.IsEmpty()) { return Fail(Result, TEXT("MISSING_FIELD"), TEXT("'name' is required for set_collision")); }
		if (!Template) { return Fail(Result, TEXT("COMPONENT_NOT_FOUND"), FString::Printf(TEXT("Component not found: %s"), *Name)); }
		FCollisionState Collision;
		// Bind is tried only on primitive components. Once this line is passed, the setters below
		// can rely on Body being set.
		if (!IsOfEngineClass(Template, TEXT("PrimitiveComponent")) || !Collision.Bind(Template))
		{
			return Fail(Result, TEXT("NOT_PRIMITIVE"), FString::Printf(TEXT("Collision only applies to primitive components (mesh/shape), not '%s'"), *Name));
		}
		const FString Profile = ReadString(Op, TEXT("profile"));
		TArray<FString> SomeProfiles;
		if (!Profile.IsEmpty() && !IsKnownCollisionProfile(Profile, SomeProfiles))
		{
			return Fail(Result, TEXT("INVALID_VALUE"), FString::Printf(TEXT("Unknown collision profile '%s'"), *Profile),
				{ FString::Printf(TEXT("Use one of the project's collision presets, e.g. %s"), *FString::Join(SomeProfiles, TEXT(", "))) });
		}
		Template->Modify();
		TArray<FString> Applied;
		FString Warning;
		if (!Profile.IsEmpty())
		{
			// The profile is written first and the individual settings after it, in the order in
			// which they appear below.
			Collision.SetProfile(Profile);
			Applied.Add(FString::Printf(TEXT("profile=%s"), *Profile));
		}
		const FString Enabled = ReadString(Op, TEXT("collision_enabled"));
		// Shared by the two parsers below, and read only after the parser that filled it has
		// returned true.
		uint8 Value = 0;
		if (!Enabled.IsEmpty())
		{
			if (ParseCollisionEnabled(Enabled, Value)) { Collision.SetEnabled(Value); Applied.Add(TEXT("collision_enabled")); }
			else { Warning += FString::Printf(TEXT("bad collision_enabled '%s'; "), *Enabled); }
		}
		const FString ObjectType = ReadString(Op, TEXT("object_type"));
		if (!ObjectType.IsEmpty())
		{
			if (ParseCollisionChannel(ObjectType, Value)) { Collision.SetObjectType(Value); Applied.Add(TEXT("object_type")); }
			else { Warning += FString::Printf(TEXT("bad object_type '%s'; "), *ObjectType); }
		}
		const TSharedPtr<FJsonObject>* Responses = nullptr;
		// Responses are optional; when the field is absent or not an object, the loop is skipped
		// without a warning.
		if (Op.TryGetObjectField(TEXT("responses"), Responses) && Responses && Responses->IsValid())
		{
			for (const TPair<FString, TSharedPtr<FJsonValue>>& Member : (*Responses)->Values)
			{
				const FString ResponseText = JsonValueText(Member.Value);
				uint8 Channel = 0;
				uint8 Response = 0;
				// Channel and response must both be known. {"Pawn": "Overlap"} gives channel 2 and
				// response 1 and is listed as "Pawn=Overlap"; {"Pawn": "Maybe"} changes nothing
				// and adds to the warning.
				if (ParseCollisionChannel(Member.Key, Channel) && ParseCollisionResponse(ResponseText, Response))
				{
					Collision.SetResponse(Channel, Response);
					Applied.Add(FString::Printf(TEXT("%s=%s"), *Member.Key, *ResponseText));
				}
				else
				{
					Warning += FString::Printf(TEXT("bad response %s=%s; "), *Member.Key, *ResponseText);
				}
			}
		}
		// Two cases end here: nothing was asked for, which is answered with the list of fields, or
		// everything asked for was refused, which is answered with the reasons.
		if (Applied.Num() == 0)
		{
			return Fail(Result, TEXT("INVALID_VALUE"), Warning.IsEmpty() ? FString(TEXT("set_collision needs at least one of: profile, collision_enabled, object_type, responses")) : Warning);
		}
		Succeed(Result);
		Result.SetStringField(TEXT("component"), Name);
		Result.SetStringField(TEXT("applied"), FString::Join(Applied, TEXT(", ")));
		if (!Warning.IsEmpty()) { Result.SetStringField(TEXT("warning"), Warning); }
		return true;
	}

	// ---------------------------------------------------------------------------------------------
	// Materials

	/** A material or material instance by object path, or by package path (the object of the package's name). */
	UMaterialInterface* ResolveMaterialAsset(const FString& Text)
	{
		// Tries the text as it stands, then once more with the object name appended. Null covers
		// empty text, a missing asset and an asset that is not a material.
		if (Text.IsEmpty()) { return nullptr; }
		if (UMaterialInterface* Material = Cast<UMaterialInterface>(StaticLoadObject(UMaterialInterface::StaticClass(), nullptr, *Text, nullptr, LOAD_NoWarn)))
		{
			return Material;
		}
		int32 Slash = INDEX_NONE;
		// The second try only makes sense for a package path: "/Game/Materials/M_Foo" becomes
		// "/Game/Materials/M_Foo.M_Foo". Text with a dot already names an object, and text without
		// a slash has no last part to repeat.
		if (Text.Contains(TEXT(".")) || !Text.FindLastChar(TEXT('/'), Slash)) { return nullptr; }
		const FString Last = Text.Mid(Slash + 1);
		if (Last.IsEmpty()) { return nullptr; }
		return Cast<UMaterialInterface>(StaticLoadObject(UMaterialInterface::StaticClass(), nullptr, *(Text + TEXT(".") + Last), nullptr, LOAD_NoWarn));
	}

	// Zero stands for an empty array, a missing member, a member that is not an array, and a null
	// object, so callers can ask without knowing the kind of object.
	int32 ArrayMemberCount(const UObject* Object, const TCHAR* Member)
	{
		const FArrayProperty* Array = Object ? CastField<FArrayProperty>(Object->GetClass()->FindPropertyByName(FName(Member))) : nullptr;
		// The array helper takes a non-const address, hence the cast; only the count is read.
		return Array ? FScriptArrayHelper(Array, Array->ContainerPtrToValuePtr<void>(const_cast<UObject*>(Object))).Num() : 0;
	}

	/** The component's material slots: those of its mesh, or as many overrides as it already has when that is more. */
	int32 MaterialSlotCount(const UObject* Template)
	{
		// Static and skeletal meshes keep their slots under different names, and a name that does
		// not exist counts as 0, so taking the largest count serves both. With one override and a
		// static mesh of three materials, the result is max(1, 3, 0) = 3. Without a mesh or
		// overrides it is 0, and SetMaterial then refuses every index.
		int32 Count = ArrayMemberCount(Template, TEXT("OverrideMaterials"));
		for (const TCHAR* MeshMember : { TEXT("StaticMesh"), TEXT("SkinnedAsset") })
		{
			const UObject* Mesh = ReadObjectMember(Template, MeshMember);
			Count = FMath::Max(Count, FMath::Max(ArrayMemberCount(Mesh, TEXT("StaticMaterials")), ArrayMemberCount(Mesh, TEXT("Materials"))));
		}
		return Count;
	}

	/** The mesh component's material setter: the slot list grows with empty slots up to the index. */
	void SetMaterialSlot(UObject* Template, int32 Index, UMaterialInterface* Material)
	{
		// Writes into the override array through reflection. The caller must have checked the
		// index, because this function would grow the array to fit it.
		const FArrayProperty* Slots = CastField<FArrayProperty>(Template->GetClass()->FindPropertyByName(FName(TEXT("OverrideMaterials"))));
		const FObjectPropertyBase* Element = Slots ? CastField<FObjectPropertyBase>(Slots->Inner) : nullptr;
		if (!Element) { return; }
		FScriptArrayHelper Helper(Slots, Slots->ContainerPtrToValuePtr<void>(Template));
		// Makes the index valid: for index 2 in an empty array there are three entries afterwards,
		// with 0 and 1 left empty. An array that is already long enough is not changed.
		Helper.ExpandForIndex(Index);
		Element->SetObjectPropertyValue(Helper.GetRawPtr(Index), Material);
	}

	// Points one material slot of a mesh template at a loaded material. Everything is looked up at
	// the start and then checked in a fixed order, so the caller gets the most basic problem
	// first: missing fields, component, component type, material and last the index.
	bool SetMaterial(const FJsonObject& Op, UBlueprint* Blueprint, FJsonObject& Result)
	{
		const FString Name = ReadString(Op, TEXT("name"));
		const FString MaterialText = ReadString(Op, TEXT("material"));
		int32 Index = 0;
		FString IndexError;
		// The full integer range is let through because negative numbers are handled further down.
		// The refusal is only remembered here and reported after the other checks.
		const bool bIndexRefused = OrvaneAIRequestValues::ReadInt32Field(Op, TEXT("index"), MIN_int32, MAX_int32, Index, IndexError) == OrvaneAIRequestValues::EWholeNumber::Refused;
		FString Source;
		UObject* Template = Name.IsEmpty() ? nullptr : ResolveComponentTemplate(Blueprint, Name, Source, true);
		UMaterialInterface* Material = ResolveMaterialAsset(MaterialText);
		if (Name.IsEmpty() || MaterialText.IsEmpty()) { return Fail(Result, TEXT("MISSING_FIELD"), TEXT("'name' and 'material' are required for set_material")); }
		if (!Template) { return Fail(Result, TEXT("COMPONENT_NOT_FOUND"), FString::Printf(TEXT("Component not found: %s"), *Name)); }
		if (!IsOfEngineClass(Template, TEXT("PrimitiveComponent")))
		{
			return Fail(Result, TEXT("NOT_PRIMITIVE"), FString::Printf(TEXT("Materials only apply to primitive components, not '%s'"), *Name));
		}
		if (!Material)
		{
			return Fail(Result, TEXT("INVALID_VALUE"), FString::Printf(TEXT("Could not load material '%s'"), *MaterialText),
				{ TEXT("Use a full asset path, e.g. /Game/Materials/M_Foo or /Engine/EngineMaterials/DefaultMaterial") });
		}
		if (bIndexRefused) { return Fail(Result, TEXT("INVALID_VALUE"), IndexError); }
		// A negative index means the first slot: -3 becomes 0.
		Index = FMath::Max(Index, 0);
		// A slot beyond the mesh's own would only pad the component with empty overrides.
		const int32 SlotCount = MaterialSlotCount(Template);
		// With three slots the valid indexes are 0 to 2. The count comes from the template as it
		// is now, so a mesh set earlier in the same batch is taken into account.
		if (Index >= SlotCount)
		{
			return Fail(Result, TEXT("INDEX_OUT_OF_RANGE"), FString::Printf(TEXT("Material slot %d does not exist: component '%s' has %d material slot(s)"), Index, *Name, SlotCount),
				{ TEXT("Give the component its mesh first; its material slots are numbered from 0") });
		}
		Template->Modify();
		SetMaterialSlot(Template, Index, Material);
		Succeed(Result);
		Result.SetStringField(TEXT("component"), Name);
		Result.SetNumberField(TEXT("index"), Index);
		Result.SetStringField(TEXT("material"), Material->GetPathName());
		return true;
	}

	// ---------------------------------------------------------------------------------------------
	// Post-process blendables

	/** The component's first post-process settings member (its value inside the template) and the member's name. */
	void* FindPostProcessSettings(UObject* Template, FString& OutMember, const UScriptStruct*& OutStruct)
	{
		// Searches by the type of the member and not by its name, because the name differs between
		// components: it is "Settings" on a post-process component and "PostProcessSettings" on a
		// camera. The name found is returned so the answer can show it. Accepts null, which lets
		// SetPostProcessMaterial call it before checking the template.
		if (!Template) { return nullptr; }
		for (TFieldIterator<FStructProperty> It(Template->GetClass()); It; ++It)
		{
			if (It->Struct && It->Struct->GetName() == TEXT("PostProcessSettings"))
			{
				OutMember = It->GetName();
				OutStruct = It->Struct;
				return It->ContainerPtrToValuePtr<void>(Template);
			}
		}
		return nullptr;
	}

	/** The weighted blendables of post-process settings as the engine keeps them: (Weight, Object) entries. */
	struct FBlendableList
	{
		// Filled by Bind and usable only after it has returned true. ArrayValue is the address of
		// the array itself, not of its elements, so it stays valid while entries are added or
		// removed. It is borrowed from the template.
		const FArrayProperty* Array = nullptr;
		void* ArrayValue = nullptr;
		const FProperty* Weight = nullptr;
		const FObjectPropertyBase* Object = nullptr;

		// Walks WeightedBlendables, then Array, then the Weight and Object members of the entry
		// struct. Each step is checked, and a missing or unexpected member gives false rather than
		// a half-usable list.
		bool Bind(const UScriptStruct* Settings, void* SettingsValue)
		{
			const FStructProperty* Blendables = CastField<FStructProperty>(Settings->FindPropertyByName(FName(TEXT("WeightedBlendables"))));
			Array = Blendables && Blendables->Struct ? CastField<FArrayProperty>(Blendables->Struct->FindPropertyByName(FName(TEXT("Array")))) : nullptr;
			const FStructProperty* Entry = Array ? CastField<FStructProperty>(Array->Inner) : nullptr;
			if (!Entry || !Entry->Struct) { return false; }
			ArrayValue = Array->ContainerPtrToValuePtr<void>(Blendables->ContainerPtrToValuePtr<void>(SettingsValue));
			Weight = Entry->Struct->FindPropertyByName(FName(TEXT("Weight")));
			Object = CastField<FObjectPropertyBase>(Entry->Struct->FindPropertyByName(FName(TEXT("Object"))));
			return Weight && Object;
		}

		/** Adds the blendable, or changes the weight of the entry that already holds it. */
		void Add(UObject* Blendable, float InWeight)
		{
			FScriptArrayHelper Helper(Array, ArrayValue);
			int32 Index = 0;
			// Ends either at the entry that holds the blendable or at Num(), which means there is
			// none. Searching first keeps Add from creating a second entry for the same material.
			while (Index < Helper.Num() && Object->GetObjectPropertyValue_InContainer(Helper.GetRawPtr(Index)) != Blendable) { ++Index; }
			// Adding can move the array's memory, so element addresses are fetched again from the
			// helper after this line and not kept from before it.
			if (Index == Helper.Num()) { Index = Helper.AddValue(); }
			Object->SetObjectPropertyValue_InContainer(Helper.GetRawPtr(Index), Blendable);
			if (const FFloatProperty* Float = CastField<FFloatProperty>(Weight)) { Float->SetPropertyValue_InContainer(Helper.GetRawPtr(Index), InWeight); }
		}

		void Remove(const UObject* Blendable)
		{
			FScriptArrayHelper Helper(Array, ArrayValue);
			// Runs backwards because each removal shifts the later entries down by one; going
			// forwards would skip the entry after a removed one. All entries with this blendable
			// go, and a blendable that is not in the list changes nothing.
			for (int32 Index = Helper.Num() - 1; Index >= 0; --Index)
			{
				if (Object->GetObjectPropertyValue_InContainer(Helper.GetRawPtr(Index)) == Blendable) { Helper.RemoveValues(Index); }
			}
		}

		int32 Num() const { return FScriptArrayHelper(Array, ArrayValue).Num(); }
	};

	// Gives the domain's name for the error message, or its number as text when the enum cannot be
	// found.
	FString EnumToString(EMaterialDomain Domain)
	{
		const UEnum* Enum = FindObject<UEnum>(nullptr, TEXT("/Script/Engine.EMaterialDomain"));
		return Enum ? Enum->GetNameStringByValue(int64(Domain)) : FString::FromInt(int32(Domain));
	}

	// Adds a material to the template's blendables, changes its weight, or takes it out when
	// "remove" is true. The weight is read before anything else, so a refused weight fails the
	// operation before a component override can be created, even when the call is a removal.
	bool SetPostProcessMaterial(const FJsonObject& Op, UBlueprint* Blueprint, FJsonObject& Result)
	{
		const FString Name = ReadString(Op, TEXT("name"));
		const FString MaterialText = ReadString(Op, TEXT("material"));
		float Weight = 1.0f;
		FString WeightError;
		// A blendable's weight runs from no effect (0) to full effect (1).
		if (OrvaneAIRequestValues::ReadFloatFieldInRange(Op, TEXT("weight"), 0.0f, 1.0f, Weight, WeightError) == OrvaneAIRequestValues::EFieldValue::Refused)
		{
			return Fail(Result, TEXT("INVALID_VALUE"), WeightError);
		}
		bool bRemove = false;
		Op.TryGetBoolField(TEXT("remove"), bRemove);
		FString Source;
		// This lookup and those below tolerate empty or null input, so they can run before the
		// checks that report which one failed.
		UObject* Template = Name.IsEmpty() ? nullptr : ResolveComponentTemplate(Blueprint, Name, Source, true);
		FString Member;
		const UScriptStruct* SettingsStruct = nullptr;
		void* Settings = FindPostProcessSettings(Template, Member, SettingsStruct);
		UMaterialInterface* Material = ResolveMaterialAsset(MaterialText);
		if (Name.IsEmpty() || MaterialText.IsEmpty()) { return Fail(Result, TEXT("MISSING_FIELD"), TEXT("'name' and 'material' are required for set_post_process_material")); }
		if (!Template) { return Fail(Result, TEXT("COMPONENT_NOT_FOUND"), FString::Printf(TEXT("Component not found: %s"), *Name)); }
		FBlendableList Blendables;
		if (!Settings || !Blendables.Bind(SettingsStruct, Settings))
		{
			return Fail(Result, TEXT("NO_POST_PROCESS_SETTINGS"), FString::Printf(TEXT("Component '%s' (%s) has no PostProcessSettings \u2014 use a PostProcessComponent, CameraComponent, or SceneCaptureComponent2D"), *Name, *Template->GetClass()->GetName()));
		}
		if (!Material) { return Fail(Result, TEXT("INVALID_VALUE"), FString::Printf(TEXT("Could not load material '%s'"), *MaterialText)); }
		const UMaterial* Base = Material->GetBaseMaterial();
		// The domain is read from the base material, since an instance takes it from there.
		// Removal skips the test, so a material of the wrong domain can still be taken out of the
		// list.
		if (!bRemove && Base && Base->MaterialDomain != MD_PostProcess)
		{
			return Fail(Result, TEXT("NOT_POST_PROCESS_DOMAIN"), FString::Printf(TEXT("'%s' has domain %s \u2014 a blendable must use the PostProcess material domain or it silently does nothing"), *MaterialText, *EnumToString(Base->MaterialDomain)),
				{ TEXT("Set the domain first: manage_material with domain='PostProcess'") });
		}
		Template->Modify();
		if (bRemove) { Blendables.Remove(Material); }
		else { Blendables.Add(Material, Weight); }
		Succeed(Result);
		Result.SetStringField(TEXT("component"), Name);
		Result.SetStringField(TEXT("material"), Material->GetPathName());
		Result.SetStringField(TEXT("settings_property"), Member);
		Result.SetStringField(TEXT("template_source"), Source);
		if (bRemove) { Result.SetBoolField(TEXT("removed"), true); }
		else { Result.SetNumberField(TEXT("weight"), Weight); }
		// Counted after the change. Setting the weight of a material already in the list leaves
		// the number the same, and so does removing one that was not there.
		Result.SetNumberField(TEXT("blendable_count"), Blendables.Num());
		return true;
	}

	// ---------------------------------------------------------------------------------------------
	// Animation of skeletal mesh templates

	/** An Animation Blueprint's class from its object path, its package path or a class path; null for other classes. */
	UClass* ResolveAnimInstanceClass(const FString& Text, UAnimBlueprint*& OutBlueprint)
	{
		// Tries three readings of the text in turn: an asset path as given, a package path with
		// the object name added, and a class path. OutBlueprint is cleared first and set only when
		// the class comes from an Animation Blueprint, whose target skeleton the caller wants to
		// check.
		OutBlueprint = nullptr;
		if (Text.IsEmpty()) { return nullptr; }
		if (UAnimBlueprint* Blueprint = Cast<UAnimBlueprint>(StaticLoadObject(UAnimBlueprint::StaticClass(), nullptr, *Text, nullptr, LOAD_NoWarn)))
		{
			OutBlueprint = Blueprint;
			return Blueprint->GeneratedClass.Get();
		}
		if (!Text.Contains(TEXT(".")))
		{
			int32 Slash = INDEX_NONE;
			Text.FindLastChar(TEXT('/'), Slash);
			// Repeats the last part of the path as the object name: "/Game/Hero/ABP_Hero" becomes
			// "/Game/Hero/ABP_Hero.ABP_Hero".
			const FString ObjectPath = Text + TEXT(".") + (Slash == INDEX_NONE ? FString() : Text.Mid(Slash + 1));
			if (UAnimBlueprint* Blueprint = Cast<UAnimBlueprint>(StaticLoadObject(UAnimBlueprint::StaticClass(), nullptr, *ObjectPath, nullptr, LOAD_NoWarn)))
			{
				OutBlueprint = Blueprint;
				return Blueprint->GeneratedClass.Get();
			}
		}
		// Loaded with UObject as the base, so the load takes any class; the next line then refuses
		// those that are not anim instances.
		UClass* Class = StaticLoadClass(UObject::StaticClass(), nullptr, *Text, nullptr, LOAD_NoWarn);
		if (!Class || !Class->IsChildOf(UAnimInstance::StaticClass())) { return nullptr; }
		// Stays null for a native anim class, which has no Blueprint. SetAnimation then has no
		// target skeleton to compare and skips that check.
		OutBlueprint = Cast<UAnimBlueprint>(Class->ClassGeneratedBy);
		return Class;
	}

	bool ParseAnimationMode(const FString& Text, uint8& OutMode)
	{
		// The position in this list is the stored value, so the order must match the numbers
		// EmitSkinnedMeshAnimInfo reads back: 0, 1 and 2. OutMode is left alone when the text
		// matches none of them.
		const TCHAR* const Modes[] = { TEXT("AnimationBlueprint"), TEXT("AnimationSingleNode"), TEXT("AnimationCustomMode") };
		for (uint8 Mode = 0; Mode < 3; ++Mode)
		{
			if (Text.Equals(Modes[Mode], ESearchCase::IgnoreCase))
			{
				OutMode = Mode;
				return true;
			}
		}
		return false;
	}

	/** Writes the member directly: the component's own setter would initialise an anim instance on a template. */
	void SetAnimationModeOnTemplate(UObject* Template, uint8 Mode)
	{
		if (const FByteProperty* Property = CastField<FByteProperty>(Template->GetClass()->FindPropertyByName(FName(TEXT("AnimationMode")))))
		{
			*Property->ContainerPtrToValuePtr<uint8>(Template) = Mode;
		}
	}

	// Null is a valid argument and clears the assignment.
	void SetAnimClassOnTemplate(UObject* Template, UClass* AnimClass)
	{
		if (const FObjectPropertyBase* Property = CastField<FObjectPropertyBase>(Template->GetClass()->FindPropertyByName(FName(TEXT("AnimClass")))))
		{
			Property->SetObjectPropertyValue_InContainer(Template, AnimClass);
		}
	}

	// Sets the asset inside the AnimationData struct, using the same two address steps as the read
	// in EmitSkinnedMeshAnimInfo. Null clears it.
	void SetAnimToPlayOnTemplate(UObject* Template, UObject* Asset)
	{
		const FStructProperty* PlayData = CastField<FStructProperty>(Template->GetClass()->FindPropertyByName(FName(TEXT("AnimationData"))));
		const FObjectPropertyBase* ToPlay = PlayData && PlayData->Struct ? CastField<FObjectPropertyBase>(PlayData->Struct->FindPropertyByName(FName(TEXT("AnimToPlay")))) : nullptr;
		if (ToPlay) { ToPlay->SetObjectPropertyValue_InContainer(PlayData->ContainerPtrToValuePtr<void>(Template), Asset); }
	}

	// Both spellings are a request to clear a field. They apply only when the field is present in
	// the request; SetAnimation tracks presence separately.
	bool IsNoneText(const FString& Text)
	{
		return Text.IsEmpty() || Text.Equals(TEXT("None"), ESearchCase::IgnoreCase);
	}

	// Reads the state from the template each time, so SetAnimation's answer shows what was stored
	// and not what was asked for.
	TSharedPtr<FJsonObject> AnimationObject(const UObject* Template)
	{
		const TSharedPtr<FJsonObject> Animation = MakeShared<FJsonObject>();
		EmitSkinnedMeshAnimInfo(Template, Animation);
		return Animation;
	}

	// Reports the animation setup without creating an override. It accepts skinned mesh components
	// in general, while SetAnimation requires a skeletal mesh component; for the others the answer
	// holds the mesh fields only.
	bool GetAnimation(const FJsonObject& Op, UBlueprint* Blueprint, FJsonObject& Result)
	{
		const FString Name = ReadString(Op, TEXT("name"));
		if (Name.IsEmpty()) { return Fail(Result, TEXT("MISSING_FIELD"), TEXT("'name' field is required for get_animation")); }
		FString Source;
		UObject* Template = ResolveComponentTemplate(Blueprint, Name, Source, false);
		if (!Template) { return Fail(Result, TEXT("COMPONENT_NOT_FOUND"), FString::Printf(LongComponentNotFound, *Name)); }
		if (!IsOfEngineClass(Template, TEXT("SkinnedMeshComponent")))
		{
			return Fail(Result, TEXT("NOT_SKELETAL_MESH"), FString::Printf(TEXT("Component '%s' is a %s, not a SkeletalMeshComponent \u2014 it has no animation configuration"), *Name, *Template->GetClass()->GetName()));
		}
		Succeed(Result);
		Result.SetStringField(TEXT("component"), Name);
		Result.SetStringField(TEXT("template_source"), Source);
		Result.SetObjectField(TEXT("animation"), AnimationObject(Template));
		return true;
	}

	// The format must have exactly four %s, filled in this order: the asset, its skeleton, the
	// component and the component's skeleton. Both skeletons are used without a test, so callers
	// must know that they are not null.
	FString SkeletonMismatch(const TCHAR* Format, const FString& What, const USkeleton* Expected, const FString& Name, const USkeleton* Component)
	{
		return FString::Printf(Format, *What, *Expected->GetName(), *Name, *Component->GetName());
	}

	// Loads and checks the class, the asset and the mode before the first write, so a refused
	// value leaves the template's animation members as they were. Each of the three fields is
	// optional, but at least one must be present.
	bool SetAnimation(const FJsonObject& Op, UBlueprint* Blueprint, FJsonObject& Result)
	{
		const FString Name = ReadString(Op, TEXT("name"));
		FString AnimClassText, ModeText, ToPlayText;
		// Presence is kept apart from content: a missing anim_class leaves the current class
		// alone, while an empty one or "None" clears it.
		const bool bHasClass = Op.TryGetStringField(TEXT("anim_class"), AnimClassText);
		const bool bHasMode = Op.TryGetStringField(TEXT("animation_mode"), ModeText);
		const bool bHasToPlay = Op.TryGetStringField(TEXT("anim_to_play"), ToPlayText);
		FString Source;
		UObject* Template = Name.IsEmpty() ? nullptr : ResolveComponentTemplate(Blueprint, Name, Source, true);
		if (Name.IsEmpty()) { return Fail(Result, TEXT("MISSING_FIELD"), TEXT("'name' field is required for set_animation")); }
		if (!Template) { return Fail(Result, TEXT("COMPONENT_NOT_FOUND"), FString::Printf(LongComponentNotFound, *Name)); }
		if (!IsOfEngineClass(Template, TEXT("SkeletalMeshComponent")))
		{
			return Fail(Result, TEXT("NOT_SKELETAL_MESH"), FString::Printf(TEXT("Component '%s' is a %s, not a SkeletalMeshComponent \u2014 it has no animation configuration to set"), *Name, *Template->GetClass()->GetName()));
		}
		if (!bHasClass && !bHasMode && !bHasToPlay)
		{
			return Fail(Result, TEXT("MISSING_FIELD"), TEXT("set_animation needs at least one of: anim_class, animation_mode, anim_to_play"));
		}
		const UObject* Mesh = ReadObjectMember(Template, TEXT("SkinnedAsset"));
		// Null when the component has no mesh or the mesh has no skeleton. The compatibility
		// checks below are then skipped.
		const USkeleton* ComponentSkeleton = Cast<USkeleton>(ReadObjectMember(Mesh, TEXT("Skeleton")));

		UClass* NewClass = nullptr;
		// For a request to clear, NewClass stays null and is written as null further down.
		if (bHasClass && !IsNoneText(AnimClassText))
		{
			UAnimBlueprint* AnimBlueprint = nullptr;
			NewClass = ResolveAnimInstanceClass(AnimClassText, AnimBlueprint);
			if (!NewClass)
			{
				return Fail(Result, TEXT("ANIM_CLASS_NOT_FOUND"), FString::Printf(TEXT("Could not resolve anim_class '%s' to an Animation Blueprint (pass an ABP asset path like /Game/.../ABP_Hero)"), *AnimClassText));
			}
			const USkeleton* Target = AnimBlueprint ? AnimBlueprint->TargetSkeleton.Get() : nullptr;
			// Asks the engine whether the skeletons are compatible instead of comparing pointers,
			// so two different skeletons can still pass. With either one unknown there is nothing
			// to compare.
			if (ComponentSkeleton && Target && !ComponentSkeleton->IsCompatibleForEditor(Target))
			{
				return Fail(Result, TEXT("SKELETON_MISMATCH"), SkeletonMismatch(TEXT("Skeleton mismatch: Animation Blueprint '%s' targets skeleton '%s' but component '%s' uses skeleton '%s'. Pick an Animation Blueprint built for the compatible skeleton."), AnimClassText, Target, Name, ComponentSkeleton));
			}
		}
		UAnimationAsset* NewAsset = nullptr;
		if (bHasToPlay && !IsNoneText(ToPlayText))
		{
			NewAsset = LoadObject<UAnimationAsset>(nullptr, *ToPlayText, nullptr, LOAD_NoWarn);
			if (!NewAsset) { return Fail(Result, TEXT("ANIM_ASSET_NOT_FOUND"), FString::Printf(TEXT("Could not load anim_to_play asset '%s'"), *ToPlayText)); }
			const USkeleton* AssetSkeleton = NewAsset->GetSkeleton();
			if (ComponentSkeleton && AssetSkeleton && !ComponentSkeleton->IsCompatibleForEditor(AssetSkeleton))
			{
				return Fail(Result, TEXT("SKELETON_MISMATCH"), SkeletonMismatch(TEXT("Skeleton mismatch: asset '%s' uses skeleton '%s' but component '%s' uses skeleton '%s'. Pick an animation built for the compatible skeleton."), ToPlayText, AssetSkeleton, Name, ComponentSkeleton));
			}
		}
		uint8 Mode = 0;
		if (bHasMode && !ParseAnimationMode(ModeText, Mode))
		{
			return Fail(Result, TEXT("INVALID_VALUE"), FString::Printf(TEXT("Unknown animation_mode '%s' (expected AnimationBlueprint, AnimationSingleNode, or AnimationCustomMode)"), *ModeText));
		}

		TArray<TSharedPtr<FJsonValue>> Warnings;
		// A missing mesh does not stop the assignment; the answer says that the match could not be
		// checked.
		if (!Mesh)
		{
			Warnings.Add(MakeShared<FJsonValueString>(FString::Printf(TEXT("Component '%s' has no SkeletalMesh set, so skeleton compatibility could not be verified. The animation assignment was applied anyway; set the mesh to confirm it matches."), *Name)));
		}
		Template->Modify();
		if (bHasClass) { SetAnimClassOnTemplate(Template, NewClass); }
		if (bHasToPlay) { SetAnimToPlayOnTemplate(Template, NewAsset); }
		// A mode given by the caller wins. Otherwise it follows from what was assigned: a class
		// selects mode 0, an asset alone mode 1, so the new assignment is the one that plays. With
		// both a class and an asset the class decides. Clearing a field without giving a mode
		// leaves the mode unchanged.
		if (bHasMode) { SetAnimationModeOnTemplate(Template, Mode); }
		else if (NewClass) { SetAnimationModeOnTemplate(Template, 0); }
		else if (NewAsset) { SetAnimationModeOnTemplate(Template, 1); }
		Succeed(Result);
		Result.SetStringField(TEXT("component"), Name);
		Result.SetStringField(TEXT("template_source"), Source);
		Result.SetObjectField(TEXT("animation"), AnimationObject(Template));
		if (Warnings.Num() > 0) { Result.SetArrayField(TEXT("warnings"), Warnings); }
		return true;
	}

	// The signature all actions share, so that the table can hold them: read the operation, change
	// or read the Blueprint, fill Result and return whether it succeeded.
	typedef bool (*FComponentAction)(const FJsonObject& Op, UBlueprint* Blueprint, FJsonObject& Result);

	struct FComponentActionEntry
	{
		const TCHAR* Name;
		FComponentAction Run;
	};

	// Maps action names to functions. A new action also belongs in the list of valid actions in
	// RunComponentOperation's error text and, if it only reads, in IsReadingAction.
	const FComponentActionEntry ComponentActions[] = {
		{ TEXT("add_component"), &AddComponent },
		{ TEXT("remove_component"), &RemoveComponent },
		{ TEXT("set_component_property"), &SetComponentProperty },
		{ TEXT("reparent_component"), &ReparentComponent },
		{ TEXT("set_collision"), &SetCollision },
		{ TEXT("set_material"), &SetMaterial },
		{ TEXT("set_post_process_material"), &SetPostProcessMaterial },
		{ TEXT("get_component_property"), &GetComponentProperty },
		{ TEXT("get_animation"), &GetAnimation },
		{ TEXT("set_animation"), &SetAnimation },
	};

	// Matches the action name ignoring case and hands the operation to its function. An unknown
	// name fails this one operation with the list of valid actions.
	bool RunComponentOperation(const FJsonObject& Op, UBlueprint* Blueprint, const FString& Action, FJsonObject& Result)
	{
		for (const FComponentActionEntry& Entry : ComponentActions)
		{
			if (Action.Equals(Entry.Name, ESearchCase::IgnoreCase)) { return Entry.Run(Op, Blueprint, Result); }
		}
		return Fail(Result, TEXT("UNKNOWN_ACTION"), FString::Printf(TEXT("Unknown action: %s"), *Action),
			{ TEXT("Valid actions: add_component, remove_component, set_component_property, get_component_property, get_animation, set_animation, reparent_component, set_collision, set_material, set_post_process_material") });
	}

	// The batch runner uses this to decide whether the Blueprint has to be compiled and saved. The
	// two names are the actions that resolve templates without creating an override; every other
	// name counts as a change.
	bool IsReadingAction(const FString& Action)
	{
		return Action.Equals(TEXT("get_component_property"), ESearchCase::IgnoreCase) || Action.Equals(TEXT("get_animation"), ESearchCase::IgnoreCase);
	}
}

// Checks the request step by step and answers the first problem found; only a complete request
// opens a transaction and runs the batch. It returns true on every path, including those that
// answered with an error.
bool FOrvaneAIModule::HandleManageComponents(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
{
	FString BlueprintText;
	const TSharedPtr<FJsonObject> Body = OrvaneAIRequest::ReadBodyWithBlueprint(Request, OnComplete, BlueprintText);
	// Both helpers are given OnComplete to answer their own refusals, so a null Blueprint just
	// ends the call without a second answer.
	UBlueprint* Blueprint = Body ? OrvaneAIRequest::FindBlueprintOrAnswer(BlueprintText, OnComplete) : nullptr;
	if (!Blueprint)
	{
		return true;
	}
	// Has to come before the batch: adding, removing and reparenting use the script without
	// testing it for null.
	if (!Blueprint->SimpleConstructionScript)
	{
		SendError(OnComplete, TEXT("NO_SCS"), TEXT("Blueprint does not have a SimpleConstructionScript (not an Actor-based Blueprint)"));
		return true;
	}
	const TArray<TSharedPtr<FJsonValue>>* Operations = nullptr;
	if (!Body->TryGetArrayField(TEXT("operations"), Operations) || !Operations)
	{
		SendError(OnComplete, TEXT("MISSING_FIELD"), TEXT("'operations' array is required"));
		return true;
	}

	// Lives until the function returns, so all operations of the batch fall into one undo step.
	// The Blueprint is recorded right after it opens, before the first operation can change
	// anything.
	const FScopedTransaction Transaction(LOCTEXT("ManageComponents", "Orvane: Manage Components"));
	Blueprint->Modify();
	// The batch runner takes the two lambdas by reference and they exist only for this call, so it
	// must not keep them. The first one adds the Blueprint, which the runner's callback signature
	// does not carry.
	OrvaneAIStructureBatch::RunBatchAndAnswer(Blueprint, BlueprintText, *Operations,
		[Blueprint](const FJsonObject& Operation, const FString& Action, FJsonObject& Result) { return RunComponentOperation(Operation, Blueprint, Action, Result); },
		[](const FString& Action) { return IsReadingAction(Action); },
		OnComplete);
	return true;
}

#undef LOCTEXT_NAMESPACE

// The stand-in's Blueprint compiler: class regeneration, then the checks of BlueprintCompilerChecks.h in a fixed
// order, then the status.
#include "Kismet2/KismetEditorUtilities.h"
#include "BlueprintCompilerChecks.h"
#include "BlueprintReinstancer.h"
#include "ClassDefaultsBaseline.h"

#include "EdGraph/EdGraph.h"
#include "EdGraphSchema_K2.h"
#include "Engine/BlueprintGeneratedClass.h"
#include "Engine/SimpleConstructionScript.h"
#include "K2Node_CallFunction.h"
#include "K2Node_DynamicCast.h"
#include "K2Node_FunctionEntry.h"
#include "K2Node_FunctionResult.h"
#include "K2Node_MacroInstance.h"
#include "K2Node_Variable.h"
#include "Kismet2/BlueprintEditorUtils.h"
#include "Kismet2/CompilerResultsLog.h"
#include "ComponentOverrideChecks.h"
#include "StandIn/BlueprintCompilerSeams.h"
#include "StandIn/BlueprintLoadHook.h"
#include "StandIn/EditorSeams.h"
#include "StandIn/PinTypeProperties.h"
#include "UObject/Package.h"
#include "UObject/UnrealType.h"

DEFINE_LOG_CATEGORY_STATIC(LogBlueprintCompiler, Log, All);

namespace
{
	using K2 = UEdGraphSchema_K2;

	TMap<FName, UE::StandIn::FForcedCompileResult>& ForcedResults()
	{
		static TMap<FName, UE::StandIn::FForcedCompileResult> Results;
		return Results;
	}

	int32 GCompileCount = 0;
	int32 GSkeletonRebuildCount = 0;

	TArray<TPair<int32, UE::StandIn::FBlueprintFamilyExtension>>& FamilyExtensions()
	{
		static TArray<TPair<int32, UE::StandIn::FBlueprintFamilyExtension>> Extensions;
		return Extensions;
	}

	/** A compile that leaves the package as it was: a loaded or duplicated Blueprint's (its classes are not saved),
	 *  or a child's after its parent compiled. */
	void CompileQuietly(UBlueprint* Blueprint)
	{
		UPackage* Package = Blueprint->GetOutermost();
		const bool bWasDirty = Package->IsDirty();
		FCompilerResultsLog Log;
		Log.bSilentMode = true;
		FKismetEditorUtilities::CompileBlueprint(Blueprint, EBlueprintCompileOptions::None, &Log);
		Package->SetDirtyFlag(bWasDirty);
	}

	/** The Blueprint an object belongs to: itself, the Blueprint it lies in, or the one whose class it is the
	 *  default object of. */
	UBlueprint* BlueprintOf(UObject* Object)
	{
		if (UBlueprint* Blueprint = Cast<UBlueprint>(Object)) { return Blueprint; }
		if (Object->HasAnyFlags(RF_ClassDefaultObject)) { return UBlueprint::GetBlueprintFromClass(Object->GetClass()); }
		return Object->GetTypedOuter<UBlueprint>();
	}

	/** After an undo or redo, the Blueprints it touched compile again, as the Blueprint editor does when an undo
	 *  involves its Blueprint: the classes are made from what the Blueprint holds, so they follow it back. */
	void CompileAfterUndo(const TArray<UObject*>& Restored)
	{
		TArray<UBlueprint*> Blueprints;
		for (UObject* Object : Restored)
		{
			UBlueprint* Blueprint = Object ? BlueprintOf(Object) : nullptr;
			if (Blueprint && IsValid(Blueprint) && !Blueprint->bBeingCompiled && Blueprint->GeneratedClass.Get()) { Blueprints.AddUnique(Blueprint); }
		}
		for (UBlueprint* Blueprint : Blueprints) { CompileQuietly(Blueprint); }
	}

	struct FRegisterCompileAfterLoad
	{
		FRegisterCompileAfterLoad()
		{
			UE::StandIn::SetBlueprintPostLoadHook(&CompileQuietly);
			UE::StandIn::SetUndoRedoAppliedHandler(&CompileAfterUndo);
		}
	} GRegisterCompileAfterLoad;

	/** The property of a variable or parameter of that type; null for types a property cannot hold (exec, wildcard). */
	FProperty* MakeProperty(FFieldVariant Owner, FName Name, const FEdGraphPinType& Type, EPropertyFlags Flags)
	{
		FProperty* Property = UE::StandIn::MakePropertyForPinType(Owner, Name, Type);
		if (Property)
		{
			Property->PropertyFlags = Flags;
		}
		return Property;
	}

	// ---------------------------------------------------------------------------------------------
	// Classes

	/** Frees the class name in the package: the previous class moves to the transient package, marked as replaced
	 *  so that no picker or lookup offers it again. */
	void MoveOldClassAway(UPackage* Package, const FString& ClassName)
	{
		UObject* Old = StaticFindObjectFast(UObject::StaticClass(), Package, FName(*ClassName));
		if (!Old)
		{
			return;
		}
		if (UClass* OldClass = Cast<UClass>(Old)) { OldClass->ClassFlags |= CLASS_NewerVersionExists; }
		const FName Retired = MakeUniqueObjectName(GetTransientPackage(), Old->GetClass(), FName(*(TEXT("REINST_") + ClassName)));
		Old->Rename(*Retired.ToString(), GetTransientPackage(), REN_DontCreateRedirectors | REN_NonTransactional | REN_DoNotDirty | REN_ForceNoResetLoaders);
	}

	/** The entry's extra flags and its user-declared category and tooltip, as the compiled function carries them. */
	void CopyEntrySettings(const UK2Node_FunctionEntry& Entry, UFunction& Function)
	{
		Function.FunctionFlags |= (EFunctionFlags)Entry.GetExtraFlags();
		if (!Entry.MetaData.Category.IsEmpty()) { Function.SetMetaData(FName(TEXT("Category")), Entry.MetaData.Category.ToString()); }
		if (!Entry.MetaData.ToolTip.IsEmpty()) { Function.SetMetaData(FName(TEXT("ToolTip")), Entry.MetaData.ToolTip.ToString()); }
	}

	void AddFunction(UBlueprintGeneratedClass* Class, const UEdGraph* Graph)
	{
		const FName Name = Graph->GetFName();
		if (Class->FindFunctionByName(Name, EIncludeSuperFlag::ExcludeSuper) || StaticFindObjectFast(UObject::StaticClass(), Class, Name))
		{
			return;
		}
		UFunction* Function = NewObject<UFunction>(Class, UFunction::StaticClass(), Name, RF_Public | RF_Transient);
		Function->FunctionFlags = FUNC_Public | FUNC_BlueprintCallable | FUNC_BlueprintEvent;
		for (const UEdGraphNode* Node : Graph->Nodes)
		{
			const bool bEntry = Node && Node->IsA<UK2Node_FunctionEntry>();
			const bool bResult = Node && Node->IsA<UK2Node_FunctionResult>();
			if (!bEntry && !bResult)
			{
				continue;
			}
			if (bEntry) { CopyEntrySettings(*(const UK2Node_FunctionEntry*)Node, *Function); }
			for (const UEdGraphPin* Pin : Node->Pins)
			{
				if (!Pin || K2::IsExecPin(*Pin) || Function->FindPropertyByName(Pin->PinName))
				{
					continue;
				}
				const EPropertyFlags Flags = bEntry ? CPF_Parm : (CPF_Parm | CPF_OutParm);
				if (FProperty* Param = MakeProperty(Function, Pin->PinName, Pin->PinType, Flags))
				{
					Function->AddCppProperty(Param);
				}
			}
			if (bResult) { break; }
		}
		Function->StandInLink();
		Class->AddChildField(Function);
		Class->AddFunctionToFunctionMap(Function, Name);
		Class->StandInCompiledFunctionNames.Add(Name);
	}

	/** The class kind the Blueprint compiles into (a Blueprint family's own, e.g. widget classes for widget Blueprints). */
	UClass* GeneratedClassKindOf(const UBlueprint* Blueprint)
	{
		UClass* Kind = Blueprint->GetBlueprintClass();
		return Kind && Kind->IsChildOf(UBlueprintGeneratedClass::StaticClass()) ? Kind : UBlueprintGeneratedClass::StaticClass();
	}

	void FillClass(UBlueprint* Blueprint, UBlueprintGeneratedClass* Class);

	UBlueprintGeneratedClass* MakeClass(UBlueprint* Blueprint, const FString& ClassName)
	{
		UPackage* Package = Blueprint->GetOutermost();
		MoveOldClassAway(Package, ClassName);
		UBlueprintGeneratedClass* Class = NewObject<UBlueprintGeneratedClass>(Package, GeneratedClassKindOf(Blueprint), FName(*ClassName), RF_Public | RF_Transient);
		FillClass(Blueprint, Class);
		return Class;
	}

	/** Gives an empty class the Blueprint's parent, flags, variables and functions, then its layout. */
	void FillClass(UBlueprint* Blueprint, UBlueprintGeneratedClass* Class)
	{
		UClass* Parent = Blueprint->ParentClass.Get() ? Blueprint->ParentClass.Get() : UObject::StaticClass();
		Class->SetSuperStruct(Parent);
		Class->ClassFlags |= CLASS_CompiledFromBlueprint | (Parent->ClassFlags & CLASS_Inherit);
		if (Blueprint->BlueprintType == BPTYPE_Interface) { Class->ClassFlags |= CLASS_Interface; }
		Class->ClassCastFlags |= Parent->ClassCastFlags;
		Class->ClassGeneratedBy = Blueprint;
		// Linked here in order, not one by one: a class is made on every structural change, so its cost must stay
		// linear in the number of variables.
		TSet<FName> Made;
		FField** Tail = &Class->ChildProperties;
		while (*Tail) { Tail = &(*Tail)->Next; }
		for (const FBPVariableDescription& Variable : Blueprint->NewVariables)
		{
			if (Made.Contains(Variable.VarName) || Parent->FindPropertyByName(Variable.VarName))
			{
				continue;
			}
			if (FProperty* Property = MakeProperty(Class, Variable.VarName, Variable.VarType, (EPropertyFlags)Variable.PropertyFlags))
			{
				Property->SetMetaData(TEXT("Category"), *Variable.Category.ToString());
				for (const FBPVariableMetaDataEntry& Entry : Variable.MetaDataArray)
				{
					Property->SetMetaData(*Entry.DataKey.ToString(), *Entry.DataValue);
				}
				Property->RepNotifyFunc = Variable.RepNotifyFunc;
				Made.Add(Variable.VarName);
				Property->Next = nullptr;
				*Tail = Property;
				Tail = &Property->Next;
			}
		}
		// Each component of the construction script is a member of the class, as the engine's compiler makes it: a
		// read-only object property that graphs get the component through. Inherited components are the parent's.
		if (const USimpleConstructionScript* Script = Blueprint->SimpleConstructionScript.Get())
		{
			for (const USCS_Node* Node : Script->GetAllNodes())
			{
				const FName Name = Node ? Node->GetVariableName() : NAME_None;
				if (Name.IsNone() || !Node->ComponentClass || Made.Contains(Name) || Parent->FindPropertyByName(Name)) { continue; }
				FObjectProperty* Property = new FObjectProperty(Class, Name, RF_NoFlags);
				Property->PropertyClass = Node->ComponentClass;
				Property->PropertyFlags = CPF_BlueprintVisible | CPF_BlueprintReadOnly | CPF_NonTransactional;
				Property->SetMetaData(TEXT("Category"), *Blueprint->GetName());
				Made.Add(Name);
				*Tail = Property;
				Tail = &Property->Next;
			}
		}
		for (const UEdGraph* Graph : Blueprint->FunctionGraphs)
		{
			if (Graph) { AddFunction(Class, Graph); }
		}
		// Implemented by the Blueprint's graphs, so there is no native interface pointer to give.
		for (const FBPInterfaceDescription& Interface : Blueprint->ImplementedInterfaces)
		{
			if (UClass* InterfaceClass = Interface.Interface.Get()) { Class->Interfaces.Add(FImplementedInterface(InterfaceClass, 0, true)); }
		}
		Class->StandInLink();
	}

	/** The Blueprint's own skeleton class, when it can be rebuilt in place (not a duplicate's original's, nor of
	 *  another class kind); null otherwise. */
	UBlueprintGeneratedClass* ReusableSkeleton(UBlueprint* Blueprint, const FString& ClassName)
	{
		UBlueprintGeneratedClass* Skeleton = Cast<UBlueprintGeneratedClass>(Blueprint->SkeletonGeneratedClass.Get());
		const bool bOwn = Skeleton && IsValid(Skeleton) && Skeleton->ClassGeneratedBy == Blueprint && Skeleton->GetOuter() == Blueprint->GetOutermost()
			&& Skeleton->GetName() == ClassName && Skeleton->GetClass() == GeneratedClassKindOf(Blueprint);
		return bOwn ? Skeleton : nullptr;
	}

	/** The class's properties (its supers' included) by name, each name to what FindPropertyByName finds: looked up
	 *  once per compile instead of a walk over every member per variable. */
	TMap<FName, FProperty*> PropertiesByName(const UClass* Class)
	{
		TMap<FName, FProperty*> Properties;
		for (TFieldIterator<FProperty> It(Class); Class && It; ++It)
		{
			if (!Properties.Contains(It->GetFName())) { Properties.Add(It->GetFName(), *It); }
		}
		return Properties;
	}

	FProperty* FindIn(const TMap<FName, FProperty*>& Properties, FName Name)
	{
		FProperty* const* Found = Properties.Find(Name);
		return Found ? *Found : nullptr;
	}

	/** The same member in two generations of a class tree: same type, declared by the same class or by two
	 *  classes of the same Blueprint (a parent that was compiled again). */
	bool IsSameMember(const FProperty* Old, const FProperty* New)
	{
		const UClass* OldOwner = Old->GetOwnerClass();
		const UClass* NewOwner = New->GetOwnerClass();
		return Old->SameType(New) && (OldOwner == NewOwner || (OldOwner && NewOwner && OldOwner->ClassGeneratedBy && OldOwner->ClassGeneratedBy == NewOwner->ClassGeneratedBy));
	}

	/** Whether the previous object set the value itself rather than taking it from its parent (the defaults it was
	 *  made from); without a parent every value is its own. */
	bool IsOwnValue(const FProperty* OldProperty, const UObject* OldObject, const UObject* OldParent)
	{
		if (!OldParent || !OldParent->GetClass()->IsChildOf(OldProperty->GetOwnerClass())) { return true; }
		return UE::StandIn::DiffersFromBaseline(OldProperty, OldProperty->ContainerPtrToValuePtr<void>(OldObject), OldParent);
	}

	const UObject* ParentDefaultsOf(const UClass* Class)
	{
		const UClass* Parent = Class ? Class->GetSuperClass() : nullptr;
		return Parent ? Parent->GetDefaultObject(false) : nullptr;
	}

	/** A Blueprint's class defaults are edited like the rest of it: changes to the default object and to its
	 *  sub-objects (native components) are recorded for undo. */
	void MakeTransactional(UObject* Defaults)
	{
		Defaults->SetFlags(RF_Transactional);
		TArray<UObject*> Subobjects;
		Defaults->GetDefaultSubobjects(Subobjects);
		for (UObject* Subobject : Subobjects) { Subobject->SetFlags(RF_Transactional); }
	}

	/** The new default object: previous values where the property still has the same type, else the variable's default. */
	void FillDefaultObject(UBlueprint* Blueprint, UClass* NewClass, UClass* OldClass)
	{
		// Saved with the Blueprint (its class is not): a loaded Blueprint's compile gets its values back from the file.
		UObject* NewDefaults = NewClass->GetDefaultObject();
		MakeTransactional(NewDefaults);
		UObject* OldDefaults = OldClass ? OldClass->GetDefaultObject(false) : nullptr;
		const UObject* OldParentDefaults = ParentDefaultsOf(OldClass);
		const TMap<FName, FProperty*> NewProperties = PropertiesByName(NewClass);
		const TMap<FName, FProperty*> OldProperties = PropertiesByName(OldDefaults ? OldClass : nullptr);
		// Inherited defaults that the previous default object set itself carry over, as the engine's reinstancing
		// keeps them; the others follow the parent, which may have changed. Instanced sub-objects are not shared:
		// the new default object made its own.
		for (TFieldIterator<FProperty> It(NewClass); OldDefaults && It; ++It)
		{
			FProperty* Property = *It;
			if (Property->HasAnyPropertyFlags(CPF_InstancedReference | CPF_ContainsInstancedReference)) { continue; }
			const FProperty* OldProperty = Property->GetOwnerClass() != NewClass ? FindIn(OldProperties, Property->GetFName()) : nullptr;
			if (OldProperty && IsSameMember(OldProperty, Property) && IsOwnValue(OldProperty, OldDefaults, OldParentDefaults))
			{
				Property->CopyCompleteValue(Property->ContainerPtrToValuePtr<void>(NewDefaults), OldProperty->ContainerPtrToValuePtr<void>(OldDefaults));
			}
		}
		// So do the values of the default sub-objects (native components), sub-object by name and class.
		TArray<UObject*> NewSubobjects;
		NewDefaults->GetDefaultSubobjects(NewSubobjects);
		for (UObject* NewSubobject : NewSubobjects)
		{
			const UObject* OldSubobject = OldDefaults ? OldDefaults->GetDefaultSubobjectByName(NewSubobject->GetFName()) : nullptr;
			if (!OldSubobject || OldSubobject->GetClass() != NewSubobject->GetClass()) { continue; }
			const UObject* OldParentSubobject = OldParentDefaults ? OldParentDefaults->GetDefaultSubobjectByName(NewSubobject->GetFName()) : nullptr;
			if (OldParentSubobject && OldParentSubobject->GetClass() != OldSubobject->GetClass()) { OldParentSubobject = nullptr; }
			for (TFieldIterator<FProperty> It(NewSubobject->GetClass()); It; ++It)
			{
				if (!It->HasAnyPropertyFlags(CPF_InstancedReference | CPF_ContainsInstancedReference | CPF_Transient) && IsOwnValue(*It, OldSubobject, OldParentSubobject))
				{
					It->CopyCompleteValue_InContainer(NewSubobject, OldSubobject);
				}
			}
		}
		for (const FBPVariableDescription& Variable : Blueprint->NewVariables)
		{
			FProperty* Property = FindIn(NewProperties, Variable.VarName);
			if (!Property || Property->GetOwnerClass() != NewClass)
			{
				continue;
			}
			const FProperty* OldProperty = FindIn(OldProperties, Variable.VarName);
			if (OldProperty && OldProperty->SameType(Property))
			{
				// The variable's place may differ between the two classes.
				Property->CopyCompleteValue(Property->ContainerPtrToValuePtr<void>(NewDefaults), OldProperty->ContainerPtrToValuePtr<void>(OldDefaults));
			}
			else if (!Variable.DefaultValue.IsEmpty())
			{
				FOutputDeviceNull Errors;
				Property->ImportText_InContainer(*Variable.DefaultValue, NewDefaults, NewDefaults, PPF_None, &Errors);
			}
		}
	}

}

namespace UE::StandIn
{
	void RegenerateSkeletonClass(UBlueprint* Blueprint)
	{
		if (!Blueprint)
		{
			return;
		}
		++GSkeletonRebuildCount;
		const FString Name = TEXT("SKEL_") + Blueprint->GetName() + TEXT("_C");
		UBlueprintGeneratedClass* Skeleton = ReusableSkeleton(Blueprint, Name);
		if (Skeleton)
		{
			// Rebuilt in place, as the editor does: nothing is made of a skeleton, so no instance needs the previous
			// layout, graph pins keep pointing at the one skeleton, and the previous members are freed instead of
			// leaving a retired class behind on every structural change.
			Skeleton->PurgeClass(false);
			Skeleton->ClassFlags = CLASS_None;
			Skeleton->ClassCastFlags = CASTCLASS_None;
			Skeleton->StandInCompiledFunctionNames.Reset();
			FillClass(Blueprint, Skeleton);
		}
		else
		{
			Skeleton = MakeClass(Blueprint, Name);
		}
		// Family members (widget variables) belong to the skeleton too: graph nodes resolve against it.
		for (const FBlueprintFamilyExtension* Extension : GetBlueprintFamilyExtensions(Blueprint))
		{
			if (Extension->AddClassMembers) { Extension->AddClassMembers(Blueprint, Skeleton); }
		}
		Skeleton->GetDefaultObject()->SetFlags(RF_Transient);
		Blueprint->SkeletonGeneratedClass = Skeleton;
	}

	TArray<FName> GetBlueprintComponentVariableNames(const UBlueprint* Blueprint)
	{
		TArray<FName> Names;
		if (const USimpleConstructionScript* Script = Blueprint ? Blueprint->SimpleConstructionScript.Get() : nullptr)
		{
			for (const USCS_Node* Node : Script->GetAllNodes()) { Names.Add(Node->GetVariableName()); }
		}
		return Names;
	}

	void SetForcedCompileResult(FName BlueprintName, const FForcedCompileResult& Result)
	{
		ForcedResults().Add(BlueprintName, Result);
	}

	void ClearForcedCompileResults()
	{
		ForcedResults().Reset();
	}

	int32 GetCompileCount()
	{
		return GCompileCount;
	}

	int32 GetSkeletonRebuildCount()
	{
		return GSkeletonRebuildCount;
	}

	int32 RegisterBlueprintFamilyExtension(FBlueprintFamilyExtension Extension)
	{
		static int32 NextHandle = 1;
		const int32 Handle = NextHandle++;
		FamilyExtensions().Emplace(Handle, MoveTemp(Extension));
		return Handle;
	}

	void UnregisterBlueprintFamilyExtension(int32 Handle)
	{
		FamilyExtensions().RemoveAll([Handle](const TPair<int32, FBlueprintFamilyExtension>& Entry) { return Entry.Key == Handle; });
	}

	TArray<const FBlueprintFamilyExtension*> GetBlueprintFamilyExtensions(const UBlueprint* Blueprint)
	{
		TArray<const FBlueprintFamilyExtension*> Found;
		for (const TPair<int32, FBlueprintFamilyExtension>& Entry : FamilyExtensions())
		{
			if (Blueprint && Entry.Value.BlueprintClass && Blueprint->IsA(Entry.Value.BlueprintClass))
			{
				Found.Add(&Entry.Value);
			}
		}
		return Found;
	}
}

void FKismetEditorUtilities::CompileBlueprint(UBlueprint* BlueprintObj, EBlueprintCompileOptions CompileFlags, FCompilerResultsLog* pResults)
{
	check(IsInGameThread());
	if (!BlueprintObj)
	{
		return;
	}
	++GCompileCount;
	TGuardValue<bool> BeingCompiled(BlueprintObj->bBeingCompiled, true);
	FCompilerResultsLog LocalLog;
	FCompilerResultsLog& Log = pResults ? *pResults : LocalLog;
	const int32 ErrorsBefore = Log.NumErrors;
	const int32 WarningsBefore = Log.NumWarnings;

	UE::StandIn::WatchClassDefaultEdits();
	UClass* OldClass = BlueprintObj->GeneratedClass.Get();
	UClass* OldSkeleton = BlueprintObj->SkeletonGeneratedClass.Get();
	UE::StandIn::RegenerateSkeletonClass(BlueprintObj);
	UE::StandIn::DropStaleComponentOverrides(BlueprintObj, Log);
	UBlueprintGeneratedClass* NewClass = MakeClass(BlueprintObj, BlueprintObj->GetName() + TEXT("_C"));
	BlueprintObj->GeneratedClass = NewClass;
	NewClass->SimpleConstructionScript = BlueprintObj->SimpleConstructionScript;
	NewClass->InheritableComponentHandler = BlueprintObj->InheritableComponentHandler;
	const TArray<const UE::StandIn::FBlueprintFamilyExtension*> Extensions = UE::StandIn::GetBlueprintFamilyExtensions(BlueprintObj);
	for (const UE::StandIn::FBlueprintFamilyExtension* Extension : Extensions)
	{
		if (Extension->AddClassMembers) { Extension->AddClassMembers(BlueprintObj, NewClass); }
	}
	FillDefaultObject(BlueprintObj, NewClass, OldClass);
	const TArray<UBlueprint*> Dependents = UE::StandIn::ReinstanceAfterCompile(OldClass, NewClass, OldSkeleton, BlueprintObj->SkeletonGeneratedClass.Get());

	if (!BlueprintObj->ParentClass.Get())
	{
		Log.Error(TEXT("@@ has no parent class"), BlueprintObj);
	}
	UE::StandIn::BlueprintChecks::CheckGraphNodes(Log, BlueprintObj);
	UE::StandIn::BlueprintChecks::CheckMemberNames(Log, BlueprintObj);
	UE::StandIn::BlueprintChecks::CheckExecutionSchedule(Log, BlueprintObj);
	for (const UE::StandIn::FBlueprintFamilyExtension* Extension : Extensions)
	{
		if (Extension->CheckBlueprint) { Extension->CheckBlueprint(BlueprintObj, Log); }
	}

	EBlueprintStatus Status = BS_UpToDate;
	if (const UE::StandIn::FForcedCompileResult* Forced = ForcedResults().Find(BlueprintObj->GetFName()))
	{
		for (const TPair<EMessageSeverity::Type, FString>& Message : Forced->Messages)
		{
			switch (Message.Key)
			{
			case EMessageSeverity::Error: Log.Error(*Message.Value); break;
			case EMessageSeverity::Warning: Log.Warning(*Message.Value); break;
			case EMessageSeverity::PerformanceWarning: Log.PerformanceWarning(*Message.Value); break;
			default: Log.Note(*Message.Value); break;
			}
		}
		Status = Forced->Status;
	}
	else
	{
		const int32 Errors = Log.NumErrors - ErrorsBefore;
		const int32 Warnings = Log.NumWarnings - WarningsBefore;
		Status = Errors > 0 ? BS_Error : (Warnings > 0 ? BS_UpToDateWithWarnings : BS_UpToDate);
	}
	Log.Note(*FString::Printf(TEXT("Compiled %s: %d error(s), %d warning(s)"), *BlueprintObj->GetName(), Log.NumErrors - ErrorsBefore, Log.NumWarnings - WarningsBefore));
	BlueprintObj->Status = Status;
	UE_LOG(LogBlueprintCompiler, Verbose, TEXT("Compiled %s"), *BlueprintObj->GetPathName());

	// Children and implementers were made from the retired class: they compile again on the new one, keeping the
	// defaults they set themselves, as the engine recompiles a Blueprint's dependents.
	for (UBlueprint* Dependent : Dependents)
	{
		if (!Dependent->bBeingCompiled) { CompileQuietly(Dependent); }
	}
	UE::StandIn::ForgetValuesBeforeEdit(OldClass ? OldClass->GetDefaultObject(false) : nullptr);
}

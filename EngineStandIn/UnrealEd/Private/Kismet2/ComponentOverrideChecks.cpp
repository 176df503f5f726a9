#include "ComponentOverrideChecks.h"

#include "Engine/Blueprint.h"
#include "Engine/InheritableComponentHandler.h"
#include "Kismet2/CompilerResultsLog.h"

namespace UE::StandIn
{
	void DropStaleComponentOverrides(UBlueprint* Blueprint, FCompilerResultsLog& Log)
	{
		UInheritableComponentHandler* Handler = Blueprint ? Blueprint->GetInheritableComponentHandler(false) : nullptr;
		if (!Handler) { return; }
		for (const FComponentOverrideRecord& Record : Handler->Records)
		{
			if (Handler->IsRecordValid(Record)) { continue; }
			const UObject* Original = Record.ComponentKey.GetOriginalTemplate();
			const UClass* Owner = Record.ComponentKey.GetComponentOwner();
			const FString OwnerName = Owner ? Owner->GetName() : FString(TEXT("the parent"));
			const FString Reason = Original ? FString::Printf(TEXT("it is a %s in %s now"), *Original->GetClass()->GetName(), *OwnerName)
				: FString::Printf(TEXT("%s no longer has it"), *OwnerName);
			Log.Warning(*FString::Printf(TEXT("The override of inherited component %s was dropped: %s"), *Record.ComponentKey.GetSCSVariableName().ToString(), *Reason));
		}
		Handler->ValidateTemplates();
	}
}

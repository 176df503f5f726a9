/*
 * Gives the test-only node classes their pins and their entries in the action menu. Each
 * GetMenuActions passes its own class to one shared helper, which registers a spawner for it. The
 * pins that refuse wires are created like the others and then marked as not connectable, so a node
 * looks complete until something tries to wire it.
 */
#include "TestOnlyNodes.h"

#include "AnimationGraphSchema.h"
#include "BlueprintActionDatabaseRegistrar.h"
#include "BlueprintNodeSpawner.h"
#include "EdGraphSchema_K2.h"
#include "UObject/GeneratedCppIncludes.h"

IMPLEMENT_CLASS(UOrvaneTestExecSink)
IMPLEMENT_CLASS(UOrvaneTestStuckExec)
IMPLEMENT_CLASS(UOrvaneTestStuckPose)
IMPLEMENT_CLASS(UOrvaneTestAllowButFailSchema)

namespace
{
	void AddOwnAction(const UClass* Class, FBlueprintActionDatabaseRegistrar& ActionRegistrar)
	{
		// The class serves both as the key of the action and as the node to spawn. Nothing is
		// added while the registrar is closed for that class.
		if (ActionRegistrar.IsOpenForRegistration(Class)) { ActionRegistrar.AddBlueprintAction(Class, UBlueprintNodeSpawner::Create(const_cast<UClass*>(Class))); }
	}
}

void UOrvaneTestExecSink::AllocateDefaultPins()
{
	CreatePin(EGPD_Input, UEdGraphSchema_K2::PC_Exec, UEdGraphSchema_K2::PN_Execute);
}

void UOrvaneTestExecSink::GetMenuActions(FBlueprintActionDatabaseRegistrar& ActionRegistrar) const { AddOwnAction(GetClass(), ActionRegistrar); }

void UOrvaneTestStuckExec::AllocateDefaultPins()
{
	CreatePin(EGPD_Input, UEdGraphSchema_K2::PC_Exec, UEdGraphSchema_K2::PN_Execute);
	CreatePin(EGPD_Output, UEdGraphSchema_K2::PC_Exec, UEdGraphSchema_K2::PN_Then)->bNotConnectable = true;
}

void UOrvaneTestStuckExec::GetMenuActions(FBlueprintActionDatabaseRegistrar& ActionRegistrar) const { AddOwnAction(GetClass(), ActionRegistrar); }

void UOrvaneTestStuckPose::AllocateDefaultPins()
{
	CreatePin(EGPD_Output, UAnimationGraphSchema::MakeLocalSpacePosePin(), TEXT("Pose"));
	CreatePin(EGPD_Input, UAnimationGraphSchema::MakeLocalSpacePosePin(), TEXT("In"))->bNotConnectable = true;
}

void UOrvaneTestStuckPose::GetMenuActions(FBlueprintActionDatabaseRegistrar& ActionRegistrar) const { AddOwnAction(GetClass(), ActionRegistrar); }

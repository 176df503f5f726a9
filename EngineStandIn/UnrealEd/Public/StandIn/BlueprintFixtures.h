// Stand-in fixtures (not engine API): Blueprints built the way a user would build them in the editor, for tests
// and for the demo project's content.
#pragma once

#include "CoreMinimal.h"

class UBlueprint;
class UEdGraph;
class UEdGraphNode;

namespace UE::StandIn
{
	/**
	 * An Actor Blueprint (asset named after the package's last segment) with:
	 * - variables bIsOpen (Boolean, false), OpenSpeed (Float, 2.5), Target (Actor reference);
	 * - the event graph: BeginPlay -> Branch on bIsOpen -> true: Print String "Already open", false: ToggleDoor; a
	 *   custom event OnOpened -> Print String "Opened"; Tick left as the editor places it (disabled);
	 * - a function ToggleDoor (entry -> Set bIsOpen = true);
	 * - a macro PrintTwice (input exec -> output exec);
	 * compiled, with no errors.
	 */
	UNREALED_API UBlueprint* BuildActorBlueprintFixture(const FString& PackageName);

	/**
	 * A Character Blueprint with components CameraBoom (SpringArmComponent) holding FollowCamera (CameraComponent),
	 * and Weapon (StaticMeshComponent); a variable Health (Float, 100); BeginPlay -> Print String "Ready"; compiled.
	 */
	UNREALED_API UBlueprint* BuildCharacterBlueprintFixture(const FString& PackageName);

	/** The node of a graph with that full title's first line (null when none). */
	UNREALED_API UEdGraphNode* FindNodeByTitle(const UEdGraph* Graph, const FString& Title);
}

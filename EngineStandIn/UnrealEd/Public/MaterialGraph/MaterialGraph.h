// UMaterialGraph: the editor graph of a material's (or material function's) expressions.
//
// RebuildGraph makes the graph again from the model: a root node (materials only) with one input pin per
// result input, one UMaterialGraphNode per expression at the expression's position, a comment box per comment of
// the material or function, and one link per connected input. The model is the truth: LinkMaterialExpressionsFromGraph writes the graph's links back into the
// expressions' inputs (after a paste or a link edit), recording each expression it changes.
#pragma once

#include "CoreMinimal.h"
#include "EdGraph/EdGraph.h"

class UMaterial;
class UMaterialFunction;
class UMaterialExpression;
class UMaterialGraphNode;
class UMaterialGraphNode_Comment;
class UMaterialExpressionComment;
class UMaterialGraphNode_Root;

class UNREALED_API UMaterialGraph : public UEdGraph
{
	DECLARE_CLASS(UMaterialGraph, UEdGraph, CLASS_None, CASTCLASS_None, TEXT("/Script/UnrealEd"), UNREALED_API)
public:
	UMaterialGraph() = default;

	TObjectPtr<UMaterial> Material;
	TObjectPtr<UMaterialFunction> MaterialFunction;
	TObjectPtr<UMaterialGraphNode_Root> RootNode;

	void RebuildGraph();
	/** A node for the expression (not linked; RebuildGraph links). */
	UMaterialGraphNode* AddExpression(UMaterialExpression* Expression, bool bUserInvoked = false);
	/** A comment box for one of the material's comments. */
	UMaterialGraphNode_Comment* AddComment(UMaterialExpressionComment* Comment);
	void LinkGraphNodesFromMaterial();
	void LinkMaterialExpressionsFromGraph();
	/** The expressions of the material or function the graph shows. */
	const TArray<TObjectPtr<UMaterialExpression>>& GetExpressions() const;

	/** Stand-in: makes the transient graph of a material (or function) and builds it, as the editor does when it
	 *  opens; an existing graph is rebuilt and returned. */
	static UMaterialGraph* StandInCreateGraph(UMaterial* InMaterial);
	static UMaterialGraph* StandInCreateGraph(UMaterialFunction* InFunction);
};

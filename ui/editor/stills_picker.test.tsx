// The stills picker: the selection it reports, in the order of the photos.
import { act, cleanup, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { StillsPicker } from "./stills_picker";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const PHOTOS = ["/p/a.jpg", "/p/b.jpg", "/p/c.jpg", "/p/d.jpg"];
afterEach(cleanup);

function openGrid(initialSelected?: string[]) {
  const onChange = vi.fn();
  const view = render(<StillsPicker photos={PHOTOS} initialSelected={initialSelected} onSelectionChange={onChange} />);
  act(() => screen.getByRole("button", { name: "Open stills" }).click());
  return { onChange, grid: screen.getByRole("dialog", { name: "Review stills" }), view };
}

describe("stills picker", () => {
  it("takes no space without photos", () => {
    const { container } = render(<StillsPicker photos={[]} onSelectionChange={() => {}} />);
    expect(container.innerHTML).toBe("");
  });

  it("reports ticks made out of order in the order of the photos", () => {
    const { onChange, grid } = openGrid([]);
    act(() => within(grid).getByRole("button", { name: "d.jpg" }).click());
    act(() => within(grid).getByRole("button", { name: "a.jpg" }).click());
    act(() => within(grid).getByRole("button", { name: "c.jpg" }).click());
    expect(onChange).toHaveBeenLastCalledWith(["/p/a.jpg", "/p/c.jpg", "/p/d.jpg"]);
    act(() => within(grid).getByRole("button", { name: "a.jpg" }).click());
    expect(onChange).toHaveBeenLastCalledWith(["/p/c.jpg", "/p/d.jpg"]);
  });

  it("selects and deselects all, with the summary and footer following", () => {
    const { onChange, grid } = openGrid();
    expect(grid.textContent).toContain("4/4 selected for customer delivery");
    act(() => within(grid).getByRole("button", { name: "Deselect all" }).click());
    expect(onChange).toHaveBeenLastCalledWith([]);
    expect(grid.textContent).toContain("No stills selected. Only the video will be uploaded.");
    act(() => within(grid).getByRole("button", { name: "Select all" }).click());
    expect(onChange).toHaveBeenLastCalledWith(PHOTOS);
    expect(grid.textContent).toContain("Selected stills will upload with the video.");
    act(() => within(grid).getByRole("button", { name: "Deselect all" }).click());
    act(() => within(grid).getByRole("button", { name: "Done" }).click());
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(screen.getByTitle("0/4 selected").classList.contains("none")).toBe(true);
  });

  it("ignores initial paths that are not photos", () => {
    const { onChange, grid } = openGrid(["/p/b.jpg", "/elsewhere.jpg"]);
    expect(grid.textContent).toContain("1/4 selected");
    act(() => within(grid).getByRole("button", { name: "c.jpg" }).click());
    expect(onChange).toHaveBeenLastCalledWith(["/p/b.jpg", "/p/c.jpg"]);
  });
});

// A clip's menu for handing it to another customer, or to one typed in.
import { useRef, useState } from "react";
import type { Customer } from "../core/backend_records";
import { manualCustomer } from "./manual_customer";
import { usePopoverClose } from "../views/popover_close";
import { scopedClasses } from "../views/scoped_classes";
import stylesheet from "./import_panel.module.css";

const css = scopedClasses(stylesheet);

export function MoveToMenu({ targets, currentCustomerId, onMove }: {
  targets: Customer[];
  currentCustomerId?: string | null;
  onMove: (customer: Customer) => void;
}) {
  const [open, setOpen] = useState(false);
  const [name, setName] = useState("");
  const menu = useRef<HTMLDivElement>(null);

  usePopoverClose(open, menu, () => {
    setOpen(false);
    setName("");
  });

  const move = (customer: Customer) => {
    onMove(customer);
    setOpen(false);
    setName("");
  };
  const add = () => {
    if (name.trim() === "") return;
    move(manualCustomer(name, ""));
  };
  const shown = targets.filter((target) => target.id !== currentCustomerId);

  return (
    <div className={css("move-to-menu")} ref={menu} onClick={(event) => event.stopPropagation()}>
      <button type="button" title="Move this clip to another customer" onClick={() => setOpen(!open)}>Move to…</button>
      {open && (
        <div className={css("move-to-list")} role="menu">
          {shown.length === 0 && !currentCustomerId && <div className={css("move-to-empty")}>No other customers yet</div>}
          {shown.map((target) => (
            <button key={target.id} type="button" role="menuitem" onClick={() => move(target)}>{target.name}</button>
          ))}
          <div className={css("move-to-new")}>
            <input
              placeholder="New customer…"
              aria-label="New customer…"
              value={name}
              onChange={(event) => setName(event.target.value)}
              onKeyDown={(event) => {
                if (event.key === "Enter") add();
              }}
            />
            <button type="button" disabled={name.trim() === ""} onClick={add}>Add</button>
          </div>
        </div>
      )}
    </div>
  );
}

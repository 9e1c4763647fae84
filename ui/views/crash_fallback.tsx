// Around the main area only: a screen that fails to draw leaves the header,
// the toasts and the banner usable, and says how to recover.
import { Component, type ErrorInfo, type ReactNode } from "react";
import { AlertTriangle } from "lucide-react";

interface State {
  error: Error | null;
}

export class CrashFallback extends Component<{ children: ReactNode }, State> {
  state: State = { error: null };

  static getDerivedStateFromError(error: Error): State {
    return { error };
  }

  componentDidCatch(error: Error, info: ErrorInfo): void {
    console.error("[ErrorBoundary] render crash:", error, info.componentStack);
  }

  render() {
    const { error } = this.state;
    if (!error) return this.props.children;
    return (
      <div className="crash-fallback" role="alert">
        <AlertTriangle className="crash-icon" aria-hidden="true" />
        <h2>Something went wrong</h2>
        <p>
          The screen hit an unexpected error. Reloading is safe — queued and completed renders are preserved, and
          imported footage can be re-scanned from disk.
        </p>
        <code className="crash-message">{error.message}</code>
        <button className="btn-gradient" type="button" onClick={() => window.location.reload()}>
          Reload Sorvane
        </button>
        <p className="crash-hint">If this keeps happening, use Report Issue in the user menu.</p>
      </div>
    );
  }
}

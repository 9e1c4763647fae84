// What a signed-out operator sees: sign in, or register with an invite code.
import { useState, type FormEvent } from "react";
import { authStore } from "../core/auth_store";
import { signInProblem, type SignInFields, type SignInMode } from "../core/sign_in_validation";
import { useStore } from "../core/store_kit";

const EMPTY: SignInFields = { name: "", inviteCode: "", email: "", password: "", confirmation: "" };

const TEXTS = {
  login: {
    title: "Welcome Back", subtitle: "Sign in to your account", submit: "Sign In", running: "Signing in...",
    switchLine: "Don't have an account?", switchButton: "Sign Up",
  },
  register: {
    title: "Join Sorvane", subtitle: "Create your account to get started", submit: "Create Account",
    running: "Creating account...", switchLine: "Already have an account?", switchButton: "Login",
  },
} as const;

type FieldName = keyof SignInFields;
const FIELDS: Record<SignInMode, [FieldName, string, string][]> = {
  login: [["email", "Email", "email"], ["password", "Password", "password"]],
  register: [
    ["name", "Full Name", "text"], ["inviteCode", "Dropzone Invite Code", "text"], ["email", "Email", "email"],
    ["password", "Password", "password"], ["confirmation", "Confirm Password", "password"],
  ],
};

export function SignInScreen() {
  const isLoading = useStore(authStore, (state) => state.isLoading);
  const storeError = useStore(authStore, (state) => state.error);
  const [mode, setMode] = useState<SignInMode>("login");
  const [fields, setFields] = useState<SignInFields>(EMPTY);
  const [problem, setProblem] = useState<string | null>(null);
  const texts = TEXTS[mode];

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    setProblem(null);
    authStore.getState().clearError();
    const found = signInProblem(mode, fields);
    if (found) {
      setProblem(found);
      return;
    }
    const { login, register } = authStore.getState();
    try {
      if (mode === "login") await login(fields.email, fields.password);
      else await register(fields.name, fields.email, fields.password, fields.confirmation, fields.inviteCode);
    } catch {
      // The store's error is on screen already.
    }
  };

  const switchMode = () => {
    setMode(mode === "login" ? "register" : "login");
    setProblem(null);
    authStore.getState().clearError();
    setFields(EMPTY);
  };

  const message = problem ?? storeError;
  return (
    <div className="sign-in">
      <div className="sign-in-brand">
        <img className="logo-glow" src="/sorvane-logo.png" alt="Sorvane" width={72} height={72} />
        <h1 className="text-gradient">SORVANE</h1>
        <p>Professional Video Editor for Dropzones</p>
      </div>
      <form className="sign-in-card" onSubmit={submit} noValidate>
        <h2>{texts.title}</h2>
        <p className="sign-in-subtitle">{texts.subtitle}</p>
        {message && <div className="sign-in-error" role="alert">{message}</div>}
        {FIELDS[mode].map(([name, label, type]) => (
          <input
            key={`${mode}-${name}`}
            name={name}
            type={type}
            placeholder={label}
            aria-label={label}
            value={fields[name]}
            disabled={isLoading}
            onChange={(event) => setFields({ ...fields, [name]: event.target.value })}
          />
        ))}
        <button className="btn-gradient" type="submit" disabled={isLoading}>
          {isLoading ? <><span className="spinner" aria-hidden="true" />{texts.running}</> : texts.submit}
        </button>
        <p className="sign-in-switch">
          {texts.switchLine}{" "}
          <button type="button" onClick={switchMode} disabled={isLoading}>{texts.switchButton}</button>
        </p>
      </form>
      <p className="sign-in-footer">Capture the moment. Share the thrill.</p>
    </div>
  );
}
